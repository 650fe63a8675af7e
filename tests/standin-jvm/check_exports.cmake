# The DLL exports the three invocation functions under their plain names,
# and nothing else.
execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${DLL}")
endif()
string(REGEX MATCHALL "\n\t\\[ *[0-9]+\\] [A-Za-z_@0-9]+" names "${dump}")
list(TRANSFORM names REPLACE "^\n\t\\[ *[0-9]+\\] " "")
list(SORT names)
set(expected JNI_CreateJavaVM JNI_GetCreatedJavaVMs JNI_GetDefaultJavaVMInitArgs)
if(NOT names STREQUAL expected)
  message(FATAL_ERROR "exports of ${DLL}: '${names}', expected '${expected}'")
endif()
