#include <QApplication>
#include <gtest/gtest.h>

// Widget tests need one QApplication for the whole run (offscreen platform, set by ctest). The
// language bundles are found beside the tests as beside the program: <build>/share/corvanta/lang.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
