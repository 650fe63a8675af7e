# Contract test: the launcher's JNI routines run against the real HotSpot of
# the installed JDK, one process per scenario (a VM is created once per
# process). The sanitizers stay on, except LeakSanitizer: its scan at exit
# crashes on HotSpot's memory.
set(hotspotLibjvm ${KESTREL_JDK_HOME}/lib/server/libjvm.so)
find_program(KESTREL_JAVAC javac HINTS ${KESTREL_JDK_HOME}/bin)
if(EXISTS ${hotspotLibjvm} AND KESTREL_JAVAC)
  set(hotspotDir ${CMAKE_CURRENT_BINARY_DIR}/hotspot)
  set(hotspotClass ${hotspotDir}/classes/ContractApp.class)
  add_custom_command(OUTPUT ${hotspotClass}
    COMMAND ${KESTREL_JAVAC} -d ${hotspotDir}/classes ${CMAKE_CURRENT_LIST_DIR}/ContractApp.java
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/ContractApp.java
    COMMENT "Compiling the contract test's Java application")
  add_custom_target(kestrel_hotspot_classes DEPENDS ${hotspotClass})

  find_package(Threads REQUIRED)
  add_executable(kestrel_hotspot_contract ${CMAKE_CURRENT_LIST_DIR}/contract_main.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/contract_seams.cpp)
  target_link_libraries(kestrel_hotspot_contract PRIVATE kestrel_invoke kestrel_handover Threads::Threads ${CMAKE_DL_LIBS})
  add_dependencies(kestrel_hotspot_contract kestrel_hotspot_classes)

  foreach(scenario exit-status unrecognized-option unrecognized-option-before-hooks main-throws missing-class missing-main destroy-waits
                   stopper-thread hand-over-call attach-versions request-exit
                   request-exit-while-serving stop-call-while-serving abort no-vm system-property property-failures arguments
                   local-references shared-log missing-directory pipe
                   both-captured log-and-capture empty-options log-file
                   relative-name-one-directory relative-name-two-directories)
    add_test(NAME hotspot.${scenario}
             COMMAND kestrel_hotspot_contract ${hotspotLibjvm} ${hotspotDir}/classes ${hotspotDir}/work/${scenario}
                     ${scenario})
    set_tests_properties(hotspot.${scenario} PROPERTIES TIMEOUT 60 ENVIRONMENT ASAN_OPTIONS=detect_leaks=0)
  endforeach()

  # Parity with java: the launcher's way of starting an application (its own
  # JNI code, kestrel_hotspot_launch) beside the runtime's java, on Debian's 17
  # and, where the machine carries one, a JDK 25 (absent: skipped loudly).
  add_executable(kestrel_hotspot_launch ${CMAKE_CURRENT_LIST_DIR}/launch_main.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/contract_seams.cpp)
  target_link_libraries(kestrel_hotspot_launch PRIVATE kestrel_invoke kestrel_wrap_core ${CMAKE_DL_LIBS})
  file(GLOB parityJdk25Homes /usr/lib/jvm/*-25-*)
  list(GET parityJdk25Homes 0 parityJdk25Home)
  set(KESTREL_PARITY_JDK25_HOME "${parityJdk25Home}" CACHE PATH "A JDK 25 for the parity tests; none: skipped")
  foreach(group "main form" "uncaught" "module" "manifest")
    foreach(runtime 17 25)
      if(runtime STREQUAL 17)
        set(parityJdk ${KESTREL_JDK_HOME})
      else()
        set(parityJdk ${KESTREL_PARITY_JDK25_HOME})
      endif()
      string(REPLACE " " "-" groupDir "${group}")
      add_test(NAME "hotspot.parity ${group} ${runtime}"
               COMMAND ${CMAKE_CURRENT_LIST_DIR}/parity.sh ${parityJdk} $<TARGET_FILE:kestrel_hotspot_launch>
                       ${hotspotDir}/work/parity-${groupDir}-${runtime} "${group}")
      set_tests_properties("hotspot.parity ${group} ${runtime}" PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77
                           ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0:suppressions=${CMAKE_CURRENT_LIST_DIR}/asan_suppressions.txt")
    endforeach()
  endforeach()
  # Debian's JavaFX (11) on its OpenJDK 17 alone: under JDK 25 java itself
  # finds no graphics pipeline for it.
  add_test(NAME "hotspot.parity JavaFX 17"
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/parity.sh ${KESTREL_JDK_HOME} $<TARGET_FILE:kestrel_hotspot_launch>
                   ${hotspotDir}/work/parity-JavaFX-17 JavaFX)
  set_tests_properties("hotspot.parity JavaFX 17" PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77
                       ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0:suppressions=${CMAKE_CURRENT_LIST_DIR}/asan_suppressions.txt")

  # Class data sharing on every runtime of this machine that the launcher
  # would share classes for: Debian's 17 and, where the machine carries one,
  # a JDK 25 (a missing one makes the test skip itself).
  find_program(KESTREL_JAR jar HINTS ${KESTREL_JDK_HOME}/bin)
  set(cdsJar ${hotspotDir}/cds-app.jar)
  add_custom_command(OUTPUT ${cdsJar}
    COMMAND ${KESTREL_JAR} cf ${cdsJar} -C ${hotspotDir}/classes .
    DEPENDS ${hotspotClass}
    COMMENT "Packing the class data sharing test's JAR")
  add_custom_target(kestrel_hotspot_cds_jar DEPENDS ${cdsJar})
  add_executable(kestrel_hotspot_cds ${CMAKE_CURRENT_LIST_DIR}/class_data_sharing_main.cpp)
  target_link_libraries(kestrel_hotspot_cds PRIVATE kestrel_cds kestrel_jvm ${CMAKE_DL_LIBS})
  add_dependencies(kestrel_hotspot_cds kestrel_hotspot_cds_jar)
  file(GLOB jdk25Homes /usr/lib/jvm/*-25-*)
  list(GET jdk25Homes 0 jdk25Home)
  set(KESTREL_JDK25_HOME "${jdk25Home}" CACHE PATH "A JDK 25 for the class data sharing test; none: skipped")
  # 25 twice: with its java launcher (the AOT cache) and as a runtime without
  # one (the archive it creates itself).
  foreach(runtime 17 25 25-without-java)
    if(runtime STREQUAL 17)
      set(cdsLibjvm ${hotspotLibjvm})
    else()
      set(cdsLibjvm ${KESTREL_JDK25_HOME}/lib/server/libjvm.so)
    endif()
    set(cdsEnvironment ASAN_OPTIONS=detect_leaks=0:suppressions=${CMAKE_CURRENT_LIST_DIR}/asan_suppressions.txt)
    if(runtime STREQUAL 25-without-java)
      list(APPEND cdsEnvironment KESTREL_CDS_NO_JAVA_LAUNCHER=1)
    endif()
    add_test(NAME hotspot.class-data-sharing-${runtime}
             COMMAND kestrel_hotspot_cds ${cdsLibjvm} ${cdsJar} ${hotspotDir}/work/class-data-sharing-${runtime})
    set_tests_properties(hotspot.class-data-sharing-${runtime} PROPERTIES TIMEOUT 400 SKIP_RETURN_CODE 77
                         ENVIRONMENT "${cdsEnvironment}")
  endforeach()
else()
  message(WARNING "No JDK 17 at ${KESTREL_JDK_HOME}: the HotSpot contract test is left out")
endif()
