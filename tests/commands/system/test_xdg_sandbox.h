// HOME and the XDG folders of this process pointed into a temporary folder for one test.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <tuple>

namespace velmo::test {

// Each of the four variables is saved, whether set or not, and pointed at a subfolder of the
// temporary folder. The destructor restores the old values and unsets those that were unset.
class XdgSandbox {
public:
    XdgSandbox()
    {
        for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
            m_saved.append({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
            qputenv(name, path(name).toUtf8());
        }
    }
    ~XdgSandbox()
    {
        for (const auto &[name, set, value] : m_saved) {
            if (set)
                qputenv(name, value);
            else
                qunsetenv(name);
        }
    }
    // Copying is forbidden so the saved values are restored only once.
    XdgSandbox(const XdgSandbox &) = delete;
    XdgSandbox &operator=(const XdgSandbox &) = delete;

    // The subfolder is named after the variable. It is only a path and is not created here.
    QString path(const char *name) const { return dir.path() + u'/' + QString::fromLatin1(name); }
    QTemporaryDir dir;

private:
    // Holds the name, whether it was set and the old value. The flag tells an unset variable apart
    // from an empty one.
    QList<std::tuple<const char *, bool, QByteArray>> m_saved;
};

} // namespace velmo::test
