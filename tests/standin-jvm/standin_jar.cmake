# kestrel_standin_jar(<jar> <classes dir>): a build rule that packs a folder
# of scripted classes into a JAR with the JDK's jar tool, uncompressed, as
# the stand-in VM reads it. Attach the JAR to a target (DEPENDS) to build it.
include_guard(GLOBAL)
find_program(KESTREL_JAR_TOOL jar HINTS ${KESTREL_JDK_HOME}/bin REQUIRED)

function(kestrel_standin_jar jarFile classesDir)
  file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${classesDir}/*)
  add_custom_command(OUTPUT ${jarFile}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${jarFile}
    COMMAND ${KESTREL_JAR_TOOL} --create --no-compress --file ${jarFile} -C ${classesDir} .
    DEPENDS ${inputs}
    VERBATIM)
endfunction()
