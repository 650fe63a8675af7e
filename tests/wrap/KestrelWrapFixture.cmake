# kestrel_wrap_fixture(NAME INPUT DESCRIPTION [OUTPUT file] [FLAGS flag...]
#                      [DEPENDS file...])
# Wraps INPUT (a launcher target such as kestrel, or a path to an .exe) with
# the native kestrel-wrap and DESCRIPTION (a description file, or "" for flags
# only) at build time. NAME becomes a target that is part of ALL; the wrapped
# executable is OUTPUT (default: <current binary dir>/NAME.exe), also stored
# in the target's property KESTREL_WRAPPED_EXE. FLAGS are further
# "--key=value" arguments; DEPENDS lists the files the description names
# (JARs, icon, splash), so that a change to them wraps again.
set(KESTREL_WRAP_TOOL ${KESTREL_NATIVE_DIR}/tools/wrap/kestrel-wrap CACHE FILEPATH "The native kestrel-wrap")

function(kestrel_wrap_fixture name input description)
  cmake_parse_arguments(PARSE_ARGV 3 wrap "" "OUTPUT" "FLAGS;DEPENDS")
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${name}.exe)
  if(wrap_OUTPUT)
    set(output ${wrap_OUTPUT})
  endif()
  set(inputFile ${input})
  set(inputDepends ${input})
  if(TARGET ${input})
    set(inputFile $<TARGET_FILE:${input}>)
  endif()
  set(descriptionArgument)
  if(NOT description STREQUAL "")
    set(descriptionArgument ${description})
  endif()
  get_filename_component(outputDir ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${outputDir}
    COMMAND ${KESTREL_WRAP_TOOL} ${descriptionArgument} --input ${inputFile} --output ${output} ${wrap_FLAGS}
    DEPENDS ${inputDepends} ${descriptionArgument} ${KESTREL_WRAP_TOOL} ${wrap_DEPENDS}
    COMMENT "Wrapping ${output}"
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${output})
  set_target_properties(${name} PROPERTIES KESTREL_WRAPPED_EXE ${output})
endfunction()
