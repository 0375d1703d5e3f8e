// The notification-area icon on QSystemTrayIcon. Clicks become labels that are delivered one at
// a time, in order, from a queue of their own: a press and release that arrive together, or a
// click while a jump waits on the interpreter's DeferTimer, lose nothing.
#include "tray_icon.h"

#include "interpreter/interpreter.h"
#include "script/params.h"
#include "script/paths.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QIcon>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <memory>

namespace velmo {

namespace {

constexpr int kTipLength = 63;
constexpr int kMaxQueued = 250;
constexpr int kBusyRetryMs = 10;

class TrayLink : public QObject {
public:
    explicit TrayLink(Interpreter &ip) : m_ip(ip)
    {
        available = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
        m_timer.setSingleShot(true);
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, &TrayLink::deliver);
        connect(&ip, &Interpreter::runStopped, this, [this] { remove(); });
        connect(&ip, &Interpreter::programEnding, this, [this] { remove(); });
    }

    void add(const QString &tip, const QString &iconFile)
    {
        remove();
        m_icon = std::make_unique<QSystemTrayIcon>();
        m_icon->setIcon(loadIcon(iconFile));
        m_icon->setToolTip(TrayTip(tip));
        connect(m_icon.get(), &QSystemTrayIcon::activated, this, &TrayLink::activated);
        m_icon->show();
    }

    void remove()
    {
        m_icon.reset();
        m_queue.clear();
        m_timer.stop();
    }

    QSystemTrayIcon *icon() const { return m_icon.get(); }

    std::function<bool()> available;

private:
    QIcon loadIcon(const QString &file) const
    {
        if (file.trimmed().toUpper().endsWith(QLatin1String(".ICO"))) {
            const QString native = NativePath(m_ip.resolveFile(file.trimmed()), m_ip.drives());
            if (!native.isEmpty() && QFileInfo(native).isFile()) {
                const QIcon icon(native);
                if (!icon.availableSizes().isEmpty())
                    return icon;
            }
        }
        QIcon program = QApplication::windowIcon();
        if (program.isNull() && QApplication::style())
            program = QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
        return program;
    }

    void activated(QSystemTrayIcon::ActivationReason reason)
    {
        // Qt reports whole clicks; the script sees the button going down and up. A second
        // right click within the double-click time is the right double click, and the release
        // after a left double click is only a release.
        const bool quick = m_lastClick.isValid() && m_lastClick.elapsed() <= QApplication::doubleClickInterval();
        const QSystemTrayIcon::ActivationReason previous = m_lastReason;
        m_lastReason = reason;
        m_lastClick.start();
        switch (reason) {
        case QSystemTrayIcon::Trigger:
            if (!(quick && previous == QSystemTrayIcon::DoubleClick))
                queue(QStringLiteral("MaustasteLinks_unten"));
            queue(QStringLiteral("MaustasteLinks_oben"));
            break;
        case QSystemTrayIcon::DoubleClick:
            queue(QStringLiteral("MaustasteLinks_Doppelklick"));
            break;
        case QSystemTrayIcon::Context:
            if (quick && previous == QSystemTrayIcon::Context) {
                queue(QStringLiteral("MaustasteRechts_Doppelklick"));
                m_lastReason = QSystemTrayIcon::Unknown;
            } else {
                queue(QStringLiteral("MaustasteRechts_unten"));
            }
            queue(QStringLiteral("MaustasteRechts_oben"));
            break;
        default:
            break;
        }
    }

    void queue(const QString &name)
    {
        if (m_queue.size() >= kMaxQueued)
            return;
        m_queue.append(QStringLiteral("Taskleiste_") + name);
        if (!m_timer.isActive())
            m_timer.start(1);
    }

    void deliver()
    {
        while (!m_queue.isEmpty()) {
            if (!m_ip.state.Running) {
                m_queue.clear();
                return;
            }
            // While a handler runs the labels wait here rather than on the interpreter's
            // last-in-first-out queue, so they keep their order.
            if (m_ip.state.EventBusy) {
                m_timer.start(kBusyRetryMs);
                return;
            }
            m_ip.FireEventLabel(m_queue.takeFirst(), EventPolicy::Queue);
        }
    }

    Interpreter &m_ip;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    QStringList m_queue;
    QTimer m_timer;
    QElapsedTimer m_lastClick;
    QSystemTrayIcon::ActivationReason m_lastReason = QSystemTrayIcon::Unknown;
};

} // namespace

QString TrayTip(const QString &text)
{
    if (text.size() <= kTipLength)
        return text;
    qsizetype n = kTipLength;
    if (text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}

QSystemTrayIcon *TrayIconOf(Interpreter &ip)
{
    TrayLink *link = ip.findExtension<TrayLink>();
    return link ? link->icon() : nullptr;
}

void RemoveTrayIcon(Interpreter &ip)
{
    if (TrayLink *link = ip.findExtension<TrayLink>())
        link->remove();
}

void SetTrayAvailability(Interpreter &ip, std::function<bool()> available)
{
    ip.extension<TrayLink>().available = std::move(available);
}

void ExecTaskleistenSymbol(Interpreter &ip, Exec &exec)
{
    // info | options | icon file; a line of two fields has options and no icon file.
    const QString &p = exec.params;
    QString info, options, iconFile;
    const qsizetype last = p.lastIndexOf(u'|');
    if (last < 0) {
        options = p;
    } else {
        iconFile = p.mid(last + 1);
        const QString head = p.left(last);
        const qsizetype before = head.lastIndexOf(u'|');
        if (before < 0) {
            options = iconFile;
            iconFile.clear();
            info = head;
        } else {
            options = head.mid(before + 1);
            info = head.left(before);
        }
    }
    bool create = false;
    QChar letter;
    QString value;
    int pos = 0;
    while (NextOption(options, letter, value, pos))
        create = create || letter == u'E';

    TrayLink &link = ip.extension<TrayLink>();
    if (!create) {
        link.remove();
        return;
    }
    if (QSystemTrayIcon *icon = link.icon()) {
        icon->setToolTip(TrayTip(info));
        return;
    }
    // Without a notification area there is nothing to show and nothing to click.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()) || !link.available || !link.available())
        return;
    link.add(info, iconFile);
}

} // namespace velmo
