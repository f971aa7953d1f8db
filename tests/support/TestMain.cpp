// Shared main of the unit test programs: widgets need a QApplication, and the tests
// run without a display unless a caller asks for another platform. The offscreen
// desktop has two monitors of different sizes side by side (tests/support/screens.json),
// so that the primary screen and the area all monitors span differ. (None lies left of
// or above 0,0: the offscreen platform shifts a window at a negative position by its
// frame.)
#include <QApplication>
#include <gtest/gtest.h>
#include <cstdlib>

#ifdef TEST_SANITIZER_DIR
// The sanitizer build's settings and suppressions (tests/sanitizers/), in every test
// program however it is started; ASAN_OPTIONS and friends in the environment still
// override them.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1"
           ":suppressions=" TEST_SANITIZER_DIR "/asan.supp";
}
extern "C" const char* __lsan_default_options() { return "suppressions=" TEST_SANITIZER_DIR "/lsan.supp"; }
extern "C" const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1:suppressions=" TEST_SANITIZER_DIR "/ubsan.supp";
}
#endif

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen:configfile=" TEST_DEFAULT_SOURCE_DIR "/tests/support/screens.json", 0);
    setenv("LOCPATH", TEST_DEFAULT_LOCPATH, 0);
    setenv("BACKUP_SOURCE_DIR", TEST_DEFAULT_SOURCE_DIR, 0);
    setenv("BACKUP_BIN_DIR", TEST_DEFAULT_BIN_DIR, 0);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
