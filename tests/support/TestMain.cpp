// Shared main of the unit test programs: widgets need a QApplication, and the tests
// run without a display unless a caller asks for another platform.
#include <QApplication>
#include <gtest/gtest.h>
#include <cstdlib>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("LOCPATH", TEST_DEFAULT_LOCPATH, 0);
    setenv("BACKUP_SOURCE_DIR", TEST_DEFAULT_SOURCE_DIR, 0);
    setenv("BACKUP_BIN_DIR", TEST_DEFAULT_BIN_DIR, 0);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
