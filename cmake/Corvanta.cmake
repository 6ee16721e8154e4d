# Helpers shared by every component's CMakeLists.

# corvanta_add_test(<name> SOURCES <files...> LIBS <targets...>)
# A GoogleTest executable registered with ctest; widgets run on Qt's offscreen platform and
# screenshots go to screens/ in the build folder.
function(corvanta_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen\\;CORVANTA_SCREENS_DIR=${CMAKE_BINARY_DIR}/screens\\;CORVANTA_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
        DISCOVERY_TIMEOUT 60)
endfunction()

# corvanta_library(<name> [STATIC] SOURCES ... PUBLIC_LIBS ... PRIVATE_LIBS ...)
# Shared by default: one copy of every library in the process, so process-wide state (kernel
# object names, the current profile) exists once.
function(corvanta_library name)
    cmake_parse_arguments(ARG "STATIC" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    if(NOT ARG_STATIC)
        add_library(${name} SHARED ${ARG_SOURCES})
        install(TARGETS ${name} LIBRARY DESTINATION lib)
    else()
        add_library(${name} STATIC ${ARG_SOURCES})
    endif()
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()
