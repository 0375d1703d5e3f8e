// Test entry of the layers below the widgets (platform, script, interpreter): a
// QCoreApplication, so these tests cannot come to rely on a GUI.
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // No test reaches the user's session bus (nor the programs it starts); tests that need a
    // bus start their own.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
