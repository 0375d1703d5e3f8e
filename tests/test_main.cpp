// Test entry: a QApplication on the offscreen platform unless a display is asked for.
#include <QApplication>
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
// The sound server's client library keeps allocations until the process ends: not ours to fix.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libpulse.so\n";
}
#endif

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // No test reaches the user's session bus (nor the programs it starts); tests that need a
    // bus start their own.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
