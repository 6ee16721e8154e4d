#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#if defined(SHELL_TEST_WINDOW_MANAGER)
#include "DesktopSession.h"
#endif

// Widget tests need one QApplication for the whole run, on Qt's offscreen platform (also when the
// program is started by hand or listed by ctest); screenshots go to the build folder's screens/.
// The language bundles are found beside the tests as beside the program: <build>/share/corvanta/lang.
// The desktop tests run on an X server of their own with a window manager instead (DesktopSession).
int main(int argc, char** argv) {
#if defined(SHELL_TEST_SCREENS_DIR)
    setenv("CORVANTA_SCREENS_DIR", SHELL_TEST_SCREENS_DIR, 0);
#endif
#if defined(SHELL_TEST_WINDOW_MANAGER)
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
    DesktopSession desktop;
    if (!listing) {
        std::string error;
        if (!desktop.start(1600, 1000, error)) {
            std::fprintf(stderr, "no desktop for the tests: %s\n", error.c_str());
            return 1;
        }
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
#elif defined(SHELL_TEST_DESKTOP_CONFIG)
    // A desktop of a given size: the offscreen platform with a screen configuration of its own.
    setenv("QT_QPA_PLATFORM", "offscreen:configfile=" SHELL_TEST_DESKTOP_CONFIG, 1);
#else
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
#endif
    int result = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
