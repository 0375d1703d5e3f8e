// Automation objects over the session bus: introspection once, then calls by member name.
#include "dbus_object.h"

#include "interpreter/expression.h"
#include "interpreter/value_format.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusSignature>
#include <QDBusVariant>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <cmath>
#include <limits>

namespace velmo {

namespace {

const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// With no interface named, lookups skip every org.freedesktop.DBus.* interface, so the bus's own
// members don't shadow the object's.
bool isStandardInterface(const QString &name) { return name.startsWith(QLatin1String("org.freedesktop.DBus.")); }

// The locale decides between the German and English word pair.
QString truthText(bool value)
{
    if (isGermanLocale())
        return value ? QStringLiteral("Wahr") : QStringLiteral("Falsch");
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// Rounds to the nearest integer and refuses anything outside T's range or a non-finite parse. For
// uchar, "255.4" gives 255, while "256" and "-1" give nullopt.
template <class T> std::optional<QVariant> integer(const QString &text)
{
    const double v = std::nearbyint(ParseNumber(text.trimmed()));
    if (!std::isfinite(v) || v < double(std::numeric_limits<T>::min()) || v > double(std::numeric_limits<T>::max()))
        return std::nullopt;
    return QVariant::fromValue(T(v));
}

// Walks a still-marshalled container. Array items and map entries become one line each (CR LF),
// structure fields are comma-separated, and map entries read key=value. Each element goes through
// DBusValueText again, so nested containers recurse.
QString argumentText(const QDBusArgument &arg)
{
    QStringList items;
    switch (arg.currentType()) {
    case QDBusArgument::ArrayType:
        arg.beginArray();
        while (!arg.atEnd())
            items << DBusValueText(arg.asVariant());
        arg.endArray();
        return items.join(QStringLiteral("\r\n"));
    case QDBusArgument::StructureType:
        arg.beginStructure();
        while (!arg.atEnd())
            items << DBusValueText(arg.asVariant());
        arg.endStructure();
        return items.join(QStringLiteral(", "));
    case QDBusArgument::MapType:
        arg.beginMap();
        while (!arg.atEnd()) {
            arg.beginMapEntry();
            const QString key = DBusValueText(arg.asVariant());
            const QString value = DBusValueText(arg.asVariant());
            arg.endMapEntry();
            items << key + u'=' + value;
        }
        arg.endMap();
        return items.join(QStringLiteral("\r\n"));
    default:
        return DBusValueText(arg.asVariant());
    }
}

} // namespace

QString DBusValueText(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool: return truthText(value.toBool());
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double: return NumberToText(value.toDouble());
    case QMetaType::QString: return value.toString();
    case QMetaType::QStringList: return value.toStringList().join(QStringLiteral("\r\n"));
    case QMetaType::QByteArray: return QString::fromUtf8(value.toByteArray());
    default: break;
    }
    // A wrapped variant is unwrapped and converted again. Object paths and signatures give their
    // plain text, and raw QDBusArgument containers go to argumentText. Anything else falls back to
    // QVariant::toString.
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        return DBusValueText(value.value<QDBusVariant>().variant());
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    if (value.metaType() == QMetaType::fromType<QDBusSignature>())
        return value.value<QDBusSignature>().signature();
    if (value.metaType() == QMetaType::fromType<QDBusArgument>())
        return argumentText(value.value<QDBusArgument>());
    return value.toString();
}

// Only single basic signatures are handled. A container signature such as "as", or any unknown
// one, gives nullopt, so the caller refuses the call or assignment.
std::optional<QVariant> DBusValueFromText(const QString &text, const QString &signature)
{
    if (signature == u"s")
        return QVariant(text);
    // A variant slot always receives the text as a string.
    if (signature == u"v")
        return QVariant::fromValue(QDBusVariant(text));
    if (signature == u"o") {
        // Empty text, or a path that QDBusObjectPath leaves empty, is refused.
        const QDBusObjectPath path(text);
        return path.path().isEmpty() ? std::nullopt : std::optional<QVariant>(QVariant::fromValue(path));
    }
    // Words match in any letter case, and empty text counts as false. Any other text is true when
    // ParseNumber gives non-zero, so "2" is true and "0" is false.
    if (signature == u"b") {
        const QString t = text.trimmed();
        for (const char *word : {"wahr", "true", "ja", "yes"})
            if (t.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
                return QVariant(true);
        for (const char *word : {"falsch", "false", "nein", "no", ""})
            if (t.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
                return QVariant(false);
        return QVariant(ParseNumber(t) != 0);
    }
    // Infinite or NaN parses are refused.
    if (signature == u"d") {
        const double v = ParseNumber(text.trimmed());
        return std::isfinite(v) ? std::optional<QVariant>(QVariant(v)) : std::nullopt;
    }
    if (signature == u"y")
        return integer<uchar>(text);
    if (signature == u"n")
        return integer<short>(text);
    if (signature == u"q")
        return integer<ushort>(text);
    if (signature == u"i")
        return integer<int>(text);
    if (signature == u"u")
        return integer<uint>(text);
    if (signature == u"x")
        return integer<qlonglong>(text);
    if (signature == u"t")
        return integer<qulonglong>(text);
    return std::nullopt;
}

DBusObject::DBusObject(QDBusConnection bus, QString service, QString path, QString interface)
    : m_bus(std::move(bus)), m_service(std::move(service)), m_path(std::move(path)), m_interface(std::move(interface))
{
}

// Expects "dbus:", a bus name (unique names like ":1.42" fit the class), then "/" or an absolute
// path of letter, digit and underscore elements, then optionally "#" and an interface of at least
// two dotted elements. For example, "dbus:org.example.App/org/example/App#org.example.App" gives
// service, path and interface in captures 1 to 3. The option also lets the prefix be written
// DBUS:.
std::unique_ptr<DBusObject> DBusObject::open(const QString &identifier, QString *why)
{
    static const QRegularExpression form(QStringLiteral(
        R"(^dbus:([A-Za-z0-9_.:-]+)(/|(?:/[A-Za-z0-9_]+)+)(?:#([A-Za-z_][A-Za-z0-9_]*(?:\.[A-Za-z_][A-Za-z0-9_]*)+))?$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(identifier.trimmed());
    if (!m.hasMatch()) {
        if (why)
            *why = QStringLiteral("unbekannte Objektkennung (erwartet: dbus:<Dienst>/<Pfad>[#Schnittstelle])");
        return nullptr;
    }
    // An unset address variable and a failed connection both count as no session bus.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") || !QDBusConnection::sessionBus().isConnected()) {
        if (why)
            *why = QStringLiteral("kein Sitzungsbus");
        return nullptr;
    }
    std::unique_ptr<DBusObject> object(
        new DBusObject(QDBusConnection::sessionBus(), m.captured(1), m.captured(2), m.captured(3)));
    // introspect fills in why itself; an object that does not answer is dropped here.
    if (!object->introspect(why))
        return nullptr;
    return object;
}

// Reads the Introspect XML once and flattens it into m_methods and m_properties, each tagged with
// its interface. Depth counts open elements (root node 1, interface 2), so members are taken only
// at depth 3. Args attach only while inside a method element and only when their direction is not
// "out", since an arg with no direction is an input.
bool DBusObject::introspect(QString *why)
{
    QDBusMessage msg = QDBusMessage::createMethodCall(m_service, m_path, QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                                      QStringLiteral("Introspect"));
    const QDBusMessage reply = m_bus.call(msg, QDBus::Block, kTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        if (why)
            *why = reply.errorMessage().isEmpty() ? QStringLiteral("keine Antwort") : reply.errorMessage();
        return false;
    }
    QXmlStreamReader xml(reply.arguments().first().toString());
    QString interface;
    Method *method = nullptr;
    int depth = 0, methodDepth = -1;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            // The post-decrement compares the closing element's own depth. Once the method's end
            // tag passes, later args no longer attach to it.
            if (depth-- == methodDepth)
                method = nullptr;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        ++depth;
        const auto attr = xml.attributes();
        if (xml.name() == u"interface") {
            interface = attr.value(QLatin1String("name")).toString();
        } else if (xml.name() == u"method" && depth == 3) {
            m_methods.append({interface, attr.value(QLatin1String("name")).toString(), {}});
            // Holding a pointer into the list works because a new method can only start at depth
            // 3, after the previous one's end tag has cleared the pointer.
            method = &m_methods.last();
            methodDepth = depth;
        } else if (xml.name() == u"arg" && method) {
            if (attr.value(QLatin1String("direction")) != u"out")
                method->in << attr.value(QLatin1String("type")).toString();
        } else if (xml.name() == u"property" && depth == 3) {
            // Substring checks give "readwrite" both flags.
            const QString access = attr.value(QLatin1String("access")).toString();
            m_properties.append({interface, attr.value(QLatin1String("name")).toString(),
                                 attr.value(QLatin1String("type")).toString(), access.contains(QLatin1String("read")),
                                 access.contains(QLatin1String("write"))});
        }
    }
    // A malformed reply discards the whole object even when some members were already read.
    if (xml.hasError()) {
        if (why)
            *why = xml.errorString();
        return false;
    }
    return true;
}

// A member matches by name regardless of case and by exact input count. With no interface named,
// the first match outside the standard interfaces wins in introspection order. Same-named members
// on two interfaces therefore resolve to the earlier one.
const DBusObject::Method *DBusObject::findMethod(const QString &member, int arguments) const
{
    for (const Method &m : m_methods) {
        if (m.in.size() != arguments || m.name.compare(member, Qt::CaseInsensitive) != 0)
            continue;
        if (m_interface.isEmpty() ? !isStandardInterface(m.interface) : m.interface == m_interface)
            return &m;
    }
    return nullptr;
}

// Same rule as findMethod, without the argument count.
const DBusObject::Property *DBusObject::findProperty(const QString &member) const
{
    for (const Property &p : m_properties) {
        if (p.name.compare(member, Qt::CaseInsensitive) != 0)
            continue;
        if (m_interface.isEmpty() ? !isStandardInterface(p.interface) : p.interface == m_interface)
            return &p;
    }
    return nullptr;
}

// Converts the text to the property's introspected type, then sends Properties.Set with the value
// wrapped in a variant. Success is any ordinary reply within kTimeoutMs.
bool DBusObject::setProperty(const QString &member, const QString &value)
{
    const Property *p = findProperty(member);
    if (!p || !p->writable)
        return false;
    const std::optional<QVariant> typed = DBusValueFromText(value, p->type);
    if (!typed)
        return false;
    QDBusMessage msg = QDBusMessage::createMethodCall(m_service, m_path, kProperties, QStringLiteral("Set"));
    msg << p->interface << p->name << QVariant::fromValue(QDBusVariant(*typed));
    return m_bus.call(msg, QDBus::Block, kTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

// Tries a method first with as many inputs as given. The reply's arguments become lines joined by
// CR LF, so a method without outputs yields empty text. If there is no such argument-less method,
// or its call fails, the name is read as a property through Properties.Get. With an argument,
// every failure ends in nullopt and properties are never used.
std::optional<QString> DBusObject::call(const QString &member, const QString *argument)
{
    if (const Method *m = findMethod(member, argument ? 1 : 0)) {
        QDBusMessage msg = QDBusMessage::createMethodCall(m_service, m_path, m->interface, m->name);
        if (argument) {
            // in.first() exists because findMethod matched exactly one input.
            const std::optional<QVariant> typed = DBusValueFromText(*argument, m->in.first());
            if (!typed)
                return std::nullopt;
            msg << *typed;
        }
        const QDBusMessage reply = m_bus.call(msg, QDBus::Block, kTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage) {
            QStringList parts;
            for (const QVariant &v : reply.arguments())
                parts << DBusValueText(v);
            return parts.join(QStringLiteral("\r\n"));
        }
        if (argument)
            return std::nullopt;
    }
    if (argument)
        return std::nullopt;
    const Property *p = findProperty(member);
    if (!p || !p->readable)
        return std::nullopt;
    QDBusMessage msg = QDBusMessage::createMethodCall(m_service, m_path, kProperties, QStringLiteral("Get"));
    msg << p->interface << p->name;
    const QDBusMessage reply = m_bus.call(msg, QDBus::Block, kTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    // Get answers with the value wrapped in a variant, which DBusValueText unwraps.
    return DBusValueText(reply.arguments().first());
}

} // namespace velmo
