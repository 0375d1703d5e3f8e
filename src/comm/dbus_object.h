// "OLEOBJEKT" on this platform: an object of another program on the session bus, named
// "dbus:<service>/<path>[#interface]", whose methods and properties a script uses by name
// (letter case does not matter). Every call gives up after a few seconds, so a service that
// hangs cannot hold the script.
#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace velmo {

class DBusObject {
public:
    static constexpr int kTimeoutMs = 5000;

    // Nullopt (with the reason) for another kind of identifier, a malformed one, or an object
    // that does not answer.
    static std::unique_ptr<DBusObject> open(const QString &identifier, QString *why = nullptr);

    // Property assignment; false when there is no such writable property or the value does
    // not fit its type.
    bool setProperty(const QString &member, const QString &value);
    // With an argument: the method with that one argument. Without: the method without
    // arguments, else the property. The result as text; nullopt on failure.
    std::optional<QString> call(const QString &member, const QString *argument);

    struct Method {
        QString interface;
        QString name;
        QStringList in; // signatures of the arguments
    };
    struct Property {
        QString interface;
        QString name;
        QString type;
        bool readable = false;
        bool writable = false;
    };

private:
    DBusObject(QDBusConnection bus, QString service, QString path, QString interface);
    bool introspect(QString *why);
    const Method *findMethod(const QString &member, int arguments) const;
    const Property *findProperty(const QString &member) const;

    QDBusConnection m_bus;
    QString m_service;
    QString m_path;
    QString m_interface;
    QList<Method> m_methods;
    QList<Property> m_properties;
};

// A result of the bus as the script's text: numbers as the interpreter writes them, truth
// values as the locale's words, lists one item a line (CR LF).
QString DBusValueText(const QVariant &value);

// The script's text as a value of a basic bus type ("s", "i", "b", "d", ...); nullopt when it
// does not fit.
std::optional<QVariant> DBusValueFromText(const QString &text, const QString &signature);

} // namespace velmo
