# Test fixtures: launcher executables whose string table is a configuration
# written at configure time. Settings are named as kestrel-wrap names them
# ("allow-multiple-instances=1"); its key table (tools/wrap/description.cpp)
# gives each name its string id.
file(STRINGS ${CMAKE_SOURCE_DIR}/tools/wrap/description.cpp kestrelWrapKeyLines
     REGEX "^    {\"[a-z-]+\", [1-9][0-9]*, K::")
foreach(line IN LISTS kestrelWrapKeyLines)
  string(REGEX MATCH "^    {\"([a-z-]+)\", ([0-9]+), K::([a-zA-Z]+)" unused "${line}")
  set(KESTREL_SETTING_ID_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
  set(KESTREL_SETTING_KIND_${CMAKE_MATCH_1} ${CMAKE_MATCH_3})
endforeach()

# kestrel_fixture_rc(OUTPUT_FILE [MAIN_CLASS name] [SCRAMBLED_MAIN_CLASS hex]
#                    [SETTINGS key=value ...] [EXTRA text]): writes a resource
# script with the shared resources and a string table made of the bare
# executable's defaults, the scrambled main class and the given settings, a
# later one replacing an earlier one of the same key. SCRAMBLED_MAIN_CLASS
# stores its text as the scrambled class as it is. Values are written as
# resource strings: a backslash or a quote must come already escaped.
function(kestrel_fixture_rc outputFile)
  cmake_parse_arguments(PARSE_ARGV 1 fixture "" "MAIN_CLASS;SCRAMBLED_MAIN_CLASS;EXTRA" "SETTINGS")
  file(STRINGS ${CMAKE_SOURCE_DIR}/resources/defaults.rc defaultLines REGEX "^    [0-9]+ \"")
  foreach(line IN LISTS defaultLines)
    string(REGEX MATCH "^    ([0-9]+) \"(.*)\"$" unused "${line}")
    set(value_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
    list(APPEND ids ${CMAKE_MATCH_1})
  endforeach()
  if(DEFINED fixture_MAIN_CLASS)
    kestrel_scramble(hex "${fixture_MAIN_CLASS}")
    set(value_1200 "${hex}")
  endif()
  if(DEFINED fixture_SCRAMBLED_MAIN_CLASS)
    set(value_1200 "${fixture_SCRAMBLED_MAIN_CLASS}")
  endif()
  foreach(setting IN LISTS fixture_SETTINGS)
    if(NOT setting MATCHES "^([a-z-]+)=(.*)$")
      message(FATAL_ERROR "${outputFile}: '${setting}' is no key=value setting")
    endif()
    set(key ${CMAKE_MATCH_1})
    set(value "${CMAKE_MATCH_2}")
    if(NOT DEFINED KESTREL_SETTING_ID_${key} OR KESTREL_SETTING_KIND_${key} STREQUAL "mainClass")
      message(FATAL_ERROR "${outputFile}: '${key}' is no setting of kestrel-wrap's (the main class: MAIN_CLASS)")
    endif()
    set(id ${KESTREL_SETTING_ID_${key}})
    set(value_${id} "${value}")
    list(APPEND ids ${id})
  endforeach()
  list(REMOVE_DUPLICATES ids)
  set(text "#include \"dialog.rc\"\n#include \"message_texts.rc\"\n#include \"eventlog.rc\"\n")
  string(APPEND text "LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US\nSTRINGTABLE\nBEGIN\n")
  foreach(id IN LISTS ids)
    string(APPEND text "    ${id} \"${value_${id}}\"\n")
  endforeach()
  string(APPEND text "END\n${fixture_EXTRA}\n")
  file(CONFIGURE OUTPUT ${outputFile} CONTENT "${text}" @ONLY)
endfunction()

# kestrel_fixture_launcher(AREA NAME CLASS [MAIN_CLASS other] [SCRIPT line ...]
#                          [SETTINGS key=value ...] [SCRAMBLED_MAIN_CLASS hex]
#                          [EXTRA rc-text] [DEPENDS file ...])
# The launcher tests/AREA/fixtures/NAME/NAME.exe (target AREA_NAME) of a
# Windows test area. Past start-up it runs the scripted class CLASS (SCRIPT:
# the lines of its main; none: main returns at once) on the stand-in VM. Class
# names get the prefix org.kestrel.AREA.<processor>: both trees share one rig,
# and the single-instance mutex is named after the main class. MAIN_CLASS
# configures another main class than the one written. The settings are the
# stand-in's, then the area's own list AREAFixtureSettings when it has one,
# then SETTINGS. DEPENDS names files that EXTRA includes. The targets of an
# area gather in the global property KESTREL_FIXTURES_AREA.
function(kestrel_fixture_launcher area name class)
  cmake_parse_arguments(PARSE_ARGV 3 fixture "" "MAIN_CLASS;SCRAMBLED_MAIN_CLASS;EXTRA" "SCRIPT;SETTINGS;DEPENDS")
  set(binary ${CMAKE_BINARY_DIR}/tests/${area})
  set(prefix "org.kestrel.${area}.${CMAKE_SYSTEM_PROCESSOR}")
  set(mainClass "${prefix}.${class}")
  if(fixture_MAIN_CLASS)
    set(mainClass "${prefix}.${fixture_MAIN_CLASS}")
  endif()
  set(scrambled)
  if(DEFINED fixture_SCRAMBLED_MAIN_CLASS)
    set(scrambled SCRAMBLED_MAIN_CLASS "${fixture_SCRAMBLED_MAIN_CLASS}")
  endif()
  kestrel_standin_settings(standin "${prefix}.${class}" SCRIPT ${fixture_SCRIPT})
  set(rcFile ${binary}/rc/${name}.rc)
  kestrel_fixture_rc(${rcFile} MAIN_CLASS "${mainClass}" ${scrambled}
                     SETTINGS ${standin} ${${area}FixtureSettings} ${fixture_SETTINGS} EXTRA "${fixture_EXTRA}")
  kestrel_add_launcher(${area}_${name} ${rcFile})
  add_dependencies(${area}_${name} kestrel_standin_jvm)
  if(fixture_DEPENDS)
    set_property(SOURCE ${rcFile} APPEND PROPERTY OBJECT_DEPENDS ${fixture_DEPENDS})
  endif()
  set_target_properties(${area}_${name} PROPERTIES OUTPUT_NAME ${name} RUNTIME_OUTPUT_DIRECTORY ${binary}/fixtures/${name})
  set_property(GLOBAL APPEND PROPERTY KESTREL_FIXTURES_${area} ${area}_${name})
endfunction()
