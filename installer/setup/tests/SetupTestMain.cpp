// One QApplication for the installer's widget tests, on Qt's offscreen platform; screenshots go to
// the build folder's screens/.
#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("CORVANTA_SCREENS_DIR", CORVANTA_TEST_SCREENS_DIR, 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
