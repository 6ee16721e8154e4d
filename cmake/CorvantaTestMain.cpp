// The main of every test program: widgets run on Qt's offscreen platform and screenshots go to
// the build folder's screens/, also when a test program is started by hand or listed by ctest.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("CORVANTA_SCREENS_DIR", CORVANTA_TEST_SCREENS_DIR, 0);
    setenv("CORVANTA_SOURCE_DIR", CORVANTA_TEST_SOURCE_DIR, 0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
