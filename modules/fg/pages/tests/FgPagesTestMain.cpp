#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

// Widget tests need one QApplication for the whole run, on the offscreen platform, with the
// screenshots in the build folder's screens/ (also when started by hand).
int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("CORVANTA_SCREENS_DIR", CORVANTA_TEST_SCREENS_DIR, 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
