// Test entry of the layers below the widgets (platform, script, interpreter): a
// QCoreApplication, so these tests cannot come to rely on a GUI.
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
