# kestrel_standin_settings(OUT_VAR CLASS dotted.Name [SCRIPT line ...]):
# configuration settings ("key=value" items for kestrel_fixture_rc) that make a
# fixture launcher find the stand-in VM by its explicit path and run CLASS,
# a scripted class written at configure time into a classes directory of its
# own (SCRIPT: the lines of main; none: main returns at once). The directory
# goes on the configured class path; OUT_VAR_JVM and OUT_VAR_CLASSES also hold
# the stand-in's path and that directory alone. Targets using it depend on
# kestrel_standin_jvm.
include_guard(GLOBAL)

function(kestrel_standin_settings outVar className)
  cmake_parse_arguments(PARSE_ARGV 2 standin "" "" "SCRIPT")
  string(REPLACE "." "/" slashName "${className}")
  set(classesDir ${CMAKE_BINARY_DIR}/tests/standin-classes/${className})
  string(REPLACE ";" "\n" body "${standin_SCRIPT}")
  file(CONFIGURE OUTPUT ${classesDir}/${slashName}.class
       CONTENT "standin-class ${slashName}\n${body}\n" @ONLY)
  # Wine maps the Unix root to drive Z:; forward slashes need no escaping in a
  # resource string and Windows takes them in paths.
  set(jvm "Z:${CMAKE_BINARY_DIR}/tests/standin-jvm/jvm.dll")
  set(${outVar} "jvm-paths=${jvm}" "jre-search-order=0" "class-path=Z:${classesDir}" PARENT_SCOPE)
  set(${outVar}_JVM "${jvm}" PARENT_SCOPE)
  set(${outVar}_CLASSES "Z:${classesDir}" PARENT_SCOPE)
endfunction()
