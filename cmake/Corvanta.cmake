# Helpers shared by every component's CMakeLists.

# corvanta_add_test(<name> SOURCES <files...> LIBS <targets...>)
# A GoogleTest executable registered with ctest. Its main puts widgets on Qt's offscreen platform
# and sends screenshots to screens/ in the build folder (a test may bring its own main instead).
add_library(corvanta_test_main STATIC ${CMAKE_CURRENT_LIST_DIR}/CorvantaTestMain.cpp)
target_link_libraries(corvanta_test_main PUBLIC GTest::gtest GTest::gmock)
target_compile_definitions(corvanta_test_main PRIVATE
    CORVANTA_TEST_SCREENS_DIR="${CMAKE_BINARY_DIR}/screens"
    CORVANTA_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}")

# Test programs whose code reaches no widget library are engine tests: they carry the ctest label
# "engine" and build with the target engine_tests, which is what the sanitizer run builds and runs.
add_custom_target(engine_tests)

# In a sanitizer build every test program gets the run-time options of the sanitizers compiled in
# (also those that bring their own main), so a test started by hand behaves as under ctest.
if(CORVANTA_SANITIZE OR CORVANTA_TSAN)
    add_library(corvanta_sanitizer_options OBJECT ${CMAKE_CURRENT_LIST_DIR}/SanitizerOptions.cpp)
    target_compile_definitions(corvanta_sanitizer_options PRIVATE
        CORVANTA_LSAN_SUPPRESSIONS="${CMAKE_SOURCE_DIR}/scripts/lsan.supp"
        CORVANTA_TSAN_SUPPRESSIONS="${CMAKE_SOURCE_DIR}/scripts/tsan.supp")
endif()

# Sets <result> to TRUE when <target> links <wanted> (a target name such as Qt6::Widgets), directly
# or through any library it links.
function(corvanta_links target wanted result)
    set(seen "")
    set(pending ${target})
    set(found FALSE)
    while(pending AND NOT found)
        list(POP_FRONT pending item)
        # A dependency named only for linking: $<LINK_ONLY:lib>.
        string(REGEX REPLACE "^\\$<LINK_ONLY:([^>]+)>$" "\\1" item "${item}")
        if(item IN_LIST seen OR NOT TARGET ${item})
            continue()
        endif()
        list(APPEND seen ${item})
        get_target_property(aliased ${item} ALIASED_TARGET)
        if(aliased)
            set(item ${aliased})
        endif()
        if(item STREQUAL wanted)
            set(found TRUE)
            break()
        endif()
        get_target_property(type ${item} TYPE)
        get_target_property(interface_links ${item} INTERFACE_LINK_LIBRARIES)
        if(interface_links)
            list(APPEND pending ${interface_links})
        endif()
        get_target_property(imported ${item} IMPORTED)
        if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(links ${item} LINK_LIBRARIES)
            if(links)
                list(APPEND pending ${links})
            endif()
        endif()
    endwhile()
    set(${result} ${found} PARENT_SCOPE)
endfunction()

# Sets <result> to TRUE when <target> links Qt Widgets, directly or through any library it links.
function(corvanta_links_widgets target result)
    corvanta_links(${target} Qt6::Widgets found)
    set(${result} ${found} PARENT_SCOPE)
endfunction()

function(corvanta_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ALONE" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} corvanta_test_main GTest::gtest GTest::gmock Threads::Threads)
    if(TARGET corvanta_sanitizer_options)
        target_link_libraries(${name} PRIVATE corvanta_sanitizer_options)
    endif()
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    # A test file's compile time is mostly the test framework's and Qt's headers and templates:
    # compiled in groups (unity build) a test program takes about a quarter of the time. A group
    # shares one anonymous namespace: ALONE names the files whose file-scope names
    # (using-declarations, helpers that another file of the program defines too) would meet
    # another file's there, and they are compiled on their own. Test code is compiled for
    # debugging (-Og): what it tests is the libraries' code, compiled as the build type says.
    if(CORVANTA_UNITY_TESTS)
        set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 10)
        target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
        if(ARG_ALONE)
            set_source_files_properties(${ARG_ALONE} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
    endif()
    target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo>:-Og>)
    # For test programs that bring their own main (one QApplication for all their widget tests).
    target_compile_definitions(${name} PRIVATE CORVANTA_TEST_SCREENS_DIR="${CMAKE_BINARY_DIR}/screens")
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/screens)
    corvanta_links_widgets(${name} widgets)
    set(properties "")
    if(NOT widgets)
        set(properties PROPERTIES LABELS engine)
        add_dependencies(engine_tests ${name})
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
        DISCOVERY_TIMEOUT 60
        ${properties})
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

# Precompiled headers, off by default: each target's header grows to 100-200 MB, and every
# translation unit maps all of it again, so on a machine where page faults are dear (virtual
# machines, CI runners) a cold build takes longer with them than without (measured: about a third
# more wall time on two cores). Where they pay, every target with at least CORVANTA_PCH_MIN_SOURCES
# sources compiles the standard library's, Qt's and GoogleTest's headers it can reach once, into its
# own header. corvanta_precompile_headers() runs once all targets exist (it needs what each links).
option(CORVANTA_PCH "Precompile the standard library's, Qt's and GoogleTest's headers in the large targets" OFF)
set(CORVANTA_PCH_MIN_SOURCES 8 CACHE STRING "Sources a target needs for its own precompiled header")

set(CORVANTA_PCH_STD
    <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstring> <filesystem> <fstream>
    <functional> <limits> <map> <memory> <mutex> <optional> <string> <string_view> <thread> <utility>
    <vector>)
set(CORVANTA_PCH_QT_CORE <QDir> <QObject> <QPointer> <QString> <QTimer>)
set(CORVANTA_PCH_QT_GUI <QImage> <QPainter>)
set(CORVANTA_PCH_QT_WIDGETS
    <QApplication> <QDialog> <QHBoxLayout> <QKeyEvent> <QLabel> <QLineEdit> <QMenu> <QMouseEvent>
    <QPushButton> <QVBoxLayout> <QWidget>)
set(CORVANTA_PCH_GTEST <gtest/gtest.h>)

function(corvanta_targets_in dir result)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub ${subdirs})
        corvanta_targets_in(${sub} more)
        list(APPEND targets ${more})
    endforeach()
    set(${result} ${targets} PARENT_SCOPE)
endfunction()

function(corvanta_precompile_headers)
    if(NOT CORVANTA_PCH)
        return()
    endif()
    corvanta_targets_in(${CMAKE_SOURCE_DIR} targets)
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|STATIC_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
            continue()
        endif()
        get_target_property(sources ${target} SOURCES)
        list(FILTER sources INCLUDE REGEX "\\.cpp$")
        list(LENGTH sources count)
        if(count LESS CORVANTA_PCH_MIN_SOURCES)
            continue()
        endif()
        set(headers ${CORVANTA_PCH_STD})
        # Each group of headers goes in where the target links what they belong to.
        foreach(group QT_CORE=Qt6::Core QT_GUI=Qt6::Gui QT_WIDGETS=Qt6::Widgets GTEST=GTest::gtest)
            string(REPLACE "=" ";" group "${group}")
            list(GET group 0 name)
            list(GET group 1 library)
            corvanta_links(${target} ${library} links)
            if(links)
                list(APPEND headers ${CORVANTA_PCH_${name}})
            endif()
        endforeach()
        target_precompile_headers(${target} PRIVATE ${headers})
    endforeach()
endfunction()
