// A main window on its own interpreter, scripted host and counting beeper, with settings,
// registry store and program folder in a temporary folder.
#pragma once

#include "editor/core/beeper.h"
#include "editor/ui/main_window.h"
#include "interpreter/interpreter.h"
#include "platform/host.h"
#include "test_util.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace velmo::test {

class EditorWindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        config = std::make_unique<EnvGuard>("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")));
        data = std::make_unique<EnvGuard>("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")));
        paths.settingsFile = dir.filePath(QStringLiteral("Velmo.INI"));
        paths.registryFile = dir.filePath(QStringLiteral("registry.sqlite"));
        paths.programDir = dir.filePath(QStringLiteral("prog"));
        interpreter = std::make_unique<Interpreter>(&host);
        window = std::make_unique<MainWindow>(*interpreter, host, beeper, paths);
        // With no script to start from, the first activation offers the chooser: cancelled.
        window->firstActivation();
        host.shown.clear();
    }

    QTemporaryDir dir;
    std::unique_ptr<EnvGuard> config, data;
    EditorPaths paths;
    ScriptedHost host;
    CountingBeeper beeper;
    std::unique_ptr<Interpreter> interpreter;
    std::unique_ptr<MainWindow> window;
};

} // namespace velmo::test
