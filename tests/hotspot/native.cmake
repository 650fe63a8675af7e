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
else()
  message(WARNING "No JDK 17 at ${KESTREL_JDK_HOME}: the HotSpot contract test is left out")
endif()
