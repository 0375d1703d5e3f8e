// "Seriell-IO" over Qt Serial Port. The port stays open only for one command; a command run
// from an event handler while another one reads uses that port and leaves it open.
#include "serial.h"

#include "interpreter/interpreter.h"
#include "platform/registry_store.h"
#include "script/encoding.h"
#include "script/params.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSerialPort>
#include <QThread>

#include <cmath>
#include <poll.h>
#include <sys/stat.h>

namespace velmo {

namespace {

constexpr int kReadSliceMs = 10;   // one wait for a byte, as the port's read time-outs
constexpr int kModemGuardMs = 1000; // the modem's escape guard time, before and after "+++"

bool isCharacterDevice(const QString &path)
{
    struct stat st {};
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISCHR(st.st_mode);
}

// Digits only, no sign, at most 3 of them.
std::optional<int> portNumber(QStringView digits)
{
    if (digits.isEmpty() || digits.size() > 3)
        return std::nullopt;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    return digits.toInt();
}

// The port of a run: one QSerialPort that outlives every command, and who holds it.
class SerialLink {
public:
    explicit SerialLink(Interpreter &ip)
    {
        // A stop or the end closes the port, except under a read in progress: that read ends
        // on the stop request and its opener closes the port.
        QObject::connect(&ip, &Interpreter::runStopped, &ip, [this](int) { closeUnlessReading(); });
        QObject::connect(&ip, &Interpreter::programEnding, &ip, [this] { closeUnlessReading(); });
    }

    void closeUnlessReading()
    {
        if (readers == 0)
            port.close();
    }

    QSerialPort port;
    int readers = 0;
};

class ReaderScope {
public:
    explicit ReaderScope(SerialLink &link) : m_link(link) { ++m_link.readers; }
    ~ReaderScope() { --m_link.readers; }
    ReaderScope(const ReaderScope &) = delete;
    ReaderScope &operator=(const ReaderScope &) = delete;

private:
    SerialLink &m_link;
};

// An unplugged adapter or a closed pseudo-terminal shows only as a hang-up, which Qt's wait
// does not report.
bool portGone(const QSerialPort &port)
{
    if (!port.isOpen() || port.error() == QSerialPort::ResourceError)
        return true;
    pollfd p{int(port.handle()), 0, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
}

// Reads until the count, the wait text or a line end; a stop ends with what has arrived, a
// timeout and a port that goes away with nothing.
QString SerialRead(Interpreter &ip, SerialLink &link, int count, const QString &waitText, double timeoutSeconds)
{
    QSerialPort &port = link.port;
    const ReaderScope reading(link);
    QString result;
    QElapsedTimer clock;
    clock.start();
    const qint64 limitMs = timeoutSeconds > 0 ? qint64(timeoutSeconds * 1000.0 + 0.5) : -1;
    for (;;) {
        ip.processEvents();
        if (ip.state.StopRequested)
            return result;
        if (limitMs >= 0 && clock.elapsed() >= limitMs)
            return {};
        if (port.bytesAvailable() == 0 && !port.waitForReadyRead(kReadSliceMs)) {
            if (portGone(port))
                return {};
            continue;
        }
        char byte = 0;
        // Only what has arrived, so stop and timeout stay prompt on a fast line.
        for (qint64 n = port.bytesAvailable(); n > 0 && port.getChar(&byte); --n) {
            result.append(AnsiChar(quint8(byte)));
            if (count > 0 && result.size() >= count)
                return result;
            if (!waitText.isEmpty()) {
                if (result.endsWith(waitText))
                    return result;
            } else if (byte == '\n') {
                result.chop(1);
                if (result.endsWith(u'\r'))
                    result.chop(1);
                return result;
            }
        }
    }
}

void writeAll(QSerialPort &port, const QByteArray &bytes, qint32 baud)
{
    if (bytes.isEmpty() || port.write(bytes) < 0)
        return;
    // Ten bits a byte at the line's rate, and a second for the device; write errors stay
    // unreported.
    const qint64 ms = 1000 + qint64(bytes.size()) * 10 * 1000 / std::max<qint32>(baud, 50);
    QElapsedTimer clock;
    clock.start();
    while (port.bytesToWrite() > 0 && clock.elapsed() < ms) {
        if (!port.waitForBytesWritten(int(std::min<qint64>(ms - clock.elapsed(), 100))) && portGone(port))
            break;
    }
}

} // namespace

std::optional<QString> RegistrySerialPort(const QString &name)
{
    RegistryStore store;
    if (!QFileInfo::exists(store.path()))
        return std::nullopt;
    const std::optional<RegistryValue> v =
        store.value(RegistryRootKey::LocalMachine, QStringLiteral("Software\\Velmo\\Schnittstellen"), name);
    if (!v || (v->type != RegType::String && v->type != RegType::ExpandString))
        return std::nullopt;
    return RegistryStringText(v->data).trimmed();
}

QString SerialDevicePath(const QString &portName, const std::function<std::optional<QString>(const QString &)> &mapped)
{
    QString name = portName.trimmed();
    if (name.endsWith(u':'))
        name.chop(1);
    name = name.toUpper();
    if (!name.startsWith(QLatin1String("COM")))
        return {};
    if (mapped) {
        if (const std::optional<QString> device = mapped(name)) {
            // The map may point anywhere the administrator likes, but only at a device.
            const QString canonical = QFileInfo(*device).canonicalFilePath();
            return QFileInfo(*device).isAbsolute() && isCharacterDevice(canonical) ? canonical : QString();
        }
    }
    const QStringView rest = QStringView(name).sliced(3);
    QString device;
    if (const std::optional<int> n = portNumber(rest)) {
        if (*n >= 1 && *n <= 256)
            device = QStringLiteral("/dev/ttyS%1").arg(*n - 1);
    } else if (rest.startsWith(u"USB")) {
        if (const std::optional<int> n = portNumber(rest.sliced(3)))
            device = QStringLiteral("/dev/ttyUSB%1").arg(*n);
    } else if (rest.startsWith(u"ACM")) {
        if (const std::optional<int> n = portNumber(rest.sliced(3)))
            device = QStringLiteral("/dev/ttyACM%1").arg(*n);
    }
    return device;
}

void ExecSeriellIO(Interpreter &ip, Exec &exec)
{
    QString options = exec.params;
    QString variable;
    SplitResultVariable(options, variable);
    variable = variable.trimmed();

    QString port = QStringLiteral("COM1:");
    QString baud = QStringLiteral("9600");
    bool receive = false, crlf = false, modem = false;
    int count = 0;
    double timeout = 0;
    QString waitText, sendText;
    QChar letter;
    QString value;
    int pos = 0;
    while (NextOption(options, letter, value, pos)) {
        switch (letter.unicode()) {
        case u'C': port = QStringLiteral("COM") + value + u':'; break;
        case u'B': baud = value; break;
        case u'E': receive = true; break;
        case u'A': {
            const double n = ip.Calculate(value);
            count = std::isfinite(n) && n > 0 ? int(std::min(n, 1e9)) : 0;
            receive = count > 0;
            break;
        }
        case u'W':
            waitText = value;
            receive = true;
            break;
        case u'O': {
            const double n = ip.Calculate(value);
            timeout = std::isfinite(n) && n > 0 ? n : 0;
            break;
        }
        case u'T': sendText = value; break;
        case u'R': crlf = true; break;
        case u'M': modem = true; break;
        default: break;
        }
    }

    SerialLink &link = ip.extension<SerialLink>();
    QSerialPort &serial = link.port;
    const bool opener = !serial.isOpen();
    // The number at the front of "baud,n,8,1".
    bool numeric = false;
    int rate = 0;
    {
        qsizetype digits = 0;
        const QString b = baud.trimmed();
        while (digits < b.size() && b[digits].isDigit())
            ++digits;
        rate = b.left(digits).toInt(&numeric);
    }
    if (opener) {
        const QString device = SerialDevicePath(port, RegistrySerialPort);
        bool opened = false;
        if (!device.isEmpty()) {
            serial.setPortName(device);
            opened = serial.open(QIODevice::ReadWrite);
            if (opened) {
                if (numeric && rate > 0)
                    serial.setBaudRate(rate);
                serial.setDataBits(QSerialPort::Data8);
                serial.setParity(QSerialPort::NoParity);
                serial.setStopBits(QSerialPort::OneStop);
                serial.setFlowControl(QSerialPort::NoFlowControl);
            }
        }
        if (!opened) {
            serial.close();
            if (ip.state.ErrorDisplay) {
                ip.messageBox(QStringLiteral("Fehler beim Öffnen vom ") + port + u'!', QString(), Buttons::Ok,
                              Icon::Error);
                ip.state.StopRequested = true;
                ip.noteFailure(2);
            }
            if (receive && !variable.isEmpty())
                ip.SetVariable(variable, QString());
            return;
        }
    }

    if (!sendText.isEmpty() || modem) {
        if (crlf)
            sendText += QStringLiteral("\r\n");
        if (modem) {
            // The guard times: no other data on the line, and no window messages either.
            serial.waitForBytesWritten(kModemGuardMs);
            QThread::msleep(kModemGuardMs);
            writeAll(serial, QByteArrayLiteral("+++"), serial.baudRate());
            QThread::msleep(kModemGuardMs);
        }
        writeAll(serial, ToAnsi(sendText), serial.baudRate());
    }

    if (receive) {
        const QString text = SerialRead(ip, link, count, waitText, timeout);
        if (!variable.isEmpty())
            ip.SetVariable(variable, text);
    }
    if (opener)
        serial.close();
}

} // namespace velmo
