#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

// Widget tests need one QApplication for the whole run, on Qt's offscreen platform (also when the
// program is started by hand or listed by ctest); screenshots go to the build folder's screens/.
// The language bundles are found beside the tests as beside the program: <build>/share/corvanta/lang.
int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
#if defined(SHELL_TEST_SCREENS_DIR)
    setenv("CORVANTA_SCREENS_DIR", SHELL_TEST_SCREENS_DIR, 0);
#endif
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
