#include <QApplication>
#include <gtest/gtest.h>

// Widget tests need one QApplication for the whole run, on the offscreen platform (ctest sets it;
// listing the tests for ctest runs without it).
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
