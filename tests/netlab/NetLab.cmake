# The network lab: built once per CTest run by a fixture and torn down after its last test,
# also when a test failed. Included before the subsystem folders so that they can call
# vexmar_add_netlab_test.

set(VEXMAR_LAB_DIR ${CMAKE_CURRENT_LIST_DIR})
# Names are unique per build tree, so that labs of different trees on one host never meet.
string(MD5 _vexmar_lab_hash "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${_vexmar_lab_hash}" 0 8 VEXMAR_LAB_RUN_ID)
set(VEXMAR_LAB_STATE_DIR ${CMAKE_BINARY_DIR}/netlab-state)

add_test(NAME netlab_setup
         COMMAND bash ${VEXMAR_LAB_DIR}/lab.sh setup ${VEXMAR_LAB_RUN_ID} ${VEXMAR_LAB_STATE_DIR})
add_test(NAME netlab_cleanup
         COMMAND bash ${VEXMAR_LAB_DIR}/lab.sh cleanup ${VEXMAR_LAB_RUN_ID} ${VEXMAR_LAB_STATE_DIR})
set_tests_properties(netlab_setup PROPERTIES FIXTURES_SETUP vexmar_netlab LABELS netlab TIMEOUT 120)
set_tests_properties(netlab_cleanup PROPERTIES FIXTURES_CLEANUP vexmar_netlab LABELS netlab
                     TIMEOUT 120)

add_library(vexmar_netlab_support STATIC ${VEXMAR_LAB_DIR}/NetLab.h ${VEXMAR_LAB_DIR}/NetLab.cpp)
target_link_libraries(vexmar_netlab_support PUBLIC vexmar_test_main)

# vexmar_add_netlab_test(NAME <name> SOURCES <files...> LIBS <targets...> [CLIENTS dgram raw])
# One binary, run whole inside the lab once per client namespace (default: both): "dgram"
# allows unprivileged datagram ICMP sockets, "raw" does not, so the program falls back to
# raw sockets there. The tests are named <name>_<client>. Lab tests take turns, because
# the lab's hosts count packets (the lossy host drops every other request).
function(vexmar_add_netlab_test)
    cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;CLIENTS" ${ARGN})
    if(NOT T_CLIENTS)
        set(T_CLIENTS dgram raw)
    endif()
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE vexmar_netlab_support ${T_LIBS})
    foreach(client ${T_CLIENTS})
        add_test(NAME ${T_NAME}_${client}
                 COMMAND bash ${VEXMAR_LAB_DIR}/run-in-lab.sh ${client} $<TARGET_FILE:${T_NAME}>)
        set_tests_properties(${T_NAME}_${client} PROPERTIES
            LABELS netlab
            FIXTURES_REQUIRED vexmar_netlab
            RESOURCE_LOCK vexmar_netlab
            SKIP_RETURN_CODE 77
            TIMEOUT 300
            ENVIRONMENT "${VEXMAR_TEST_ENV};VEXMAR_LAB_STATE_DIR=${VEXMAR_LAB_STATE_DIR}")
    endforeach()
endfunction()
