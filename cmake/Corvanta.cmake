# Helpers shared by every component's CMakeLists.

# corvanta_add_test(<name> SOURCES <files...> LIBS <targets...>)
# A GoogleTest executable registered with ctest. Its main puts widgets on Qt's offscreen platform
# and sends screenshots to screens/ in the build folder (a test may bring its own main instead).
add_library(corvanta_test_main STATIC ${CMAKE_CURRENT_LIST_DIR}/CorvantaTestMain.cpp)
target_link_libraries(corvanta_test_main PUBLIC GTest::gtest GTest::gmock)
target_compile_definitions(corvanta_test_main PRIVATE
    CORVANTA_TEST_SCREENS_DIR="${CMAKE_BINARY_DIR}/screens"
    CORVANTA_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}")

function(corvanta_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} corvanta_test_main GTest::gtest GTest::gmock Threads::Threads)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    # For test programs that bring their own main (one QApplication for all their widget tests).
    target_compile_definitions(${name} PRIVATE CORVANTA_TEST_SCREENS_DIR="${CMAKE_BINARY_DIR}/screens")
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/screens)
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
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
