#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

// One QApplication for a whole test program, on Qt's offscreen platform also when it is started by
// hand; screenshots go to the build folder's screens/.
int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("CORVANTA_SCREENS_DIR", CORVANTA_TEST_SCREENS_DIR, 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
