#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

// Widget tests need one QApplication for the whole run, on Qt's offscreen platform (also when the
// program is started by hand or listed by ctest); screenshots go to the build folder's screens/.
// The language bundles are found beside the tests as beside the program: <build>/share/corvanta/lang.
int main(int argc, char** argv) {
#if defined(SHELL_TEST_DESKTOP_CONFIG)
    // A desktop of a given size: the offscreen platform with a screen configuration of its own.
    setenv("QT_QPA_PLATFORM", "offscreen:configfile=" SHELL_TEST_DESKTOP_CONFIG, 1);
#else
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
#endif
#if defined(SHELL_TEST_SCREENS_DIR)
    setenv("CORVANTA_SCREENS_DIR", SHELL_TEST_SCREENS_DIR, 0);
#endif
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
