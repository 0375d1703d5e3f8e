// Help pages are made from the command catalogue, so they always match the commands the
// program knows and need no files beside it.
#include "help_window.h"

#include "editor/core/collation.h"
#include "script/catalogue.h"
#include "script/params.h"

#include <QKeySequence>
#include <QShortcut>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace velmo {

namespace {

QString esc(const QString &s) { return s.toHtmlEscaped(); }

// "&Normal" -> "Normal"; "&&" stays one "&".
QString withoutAccessKey(const QString &label)
{
    QString out;
    for (qsizetype i = 0; i < label.size(); ++i) {
        if (label[i] == u'&' && i + 1 < label.size()) {
            ++i;
        }
        out += label[i];
    }
    return out;
}

QString fieldKind(QChar kind)
{
    switch (kind.toUpper().unicode()) {
    case u'V': return QStringLiteral("Variablenname");
    case u'L': return QStringLiteral("Sprungmarke");
    case u'T': case u'I': return QStringLiteral("Text");
    case u'F': return QStringLiteral("Datei");
    case u'M': return QStringLiteral("Mehrzeiliger Text");
    case u'U': return QStringLiteral("Langer Text");
    case u'C': return QStringLiteral("Meldungs-Darstellung (Symbol, Schaltflächen, Titel)");
    case u'O': return QStringLiteral("Optionen");
    default: return QStringLiteral("Eingabe");
    }
}

QString optionKind(QChar kind)
{
    switch (kind.toUpper().unicode()) {
    case u'T': case u'S': case u'M': case u'U': return QStringLiteral("Wert");
    case u'C': return QStringLiteral("Schalter");
    case u'O': return QStringLiteral("Auswahl");
    case u'B': return QStringLiteral("Liste");
    default: return {};
    }
}

// Field kinds of the format with the prompt each has in the default parameters.
QString fieldsHtml(const CommandInfo &info)
{
    const QString &format = info.ParamFormat;
    QString defaults = info.DefaultParams;
    QString rows;
    for (qsizetype i = 0; i + 1 < format.size(); ++i) {
        if (format[i] != u'%')
            continue;
        const QChar kind = format[i + 1];
        i += 1;
        // The separator after the field in the format ends its prompt in the defaults.
        QString prompt;
        if (i + 1 < format.size() && format[i + 1] != u'%') {
            const QChar sep = format[i + 1];
            const qsizetype at = defaults.indexOf(sep);
            if (at < 0) {
                prompt = defaults;
                defaults.clear();
            } else {
                prompt = defaults.left(at);
                defaults = defaults.mid(at + 1);
            }
        } else {
            prompt = defaults;
            defaults.clear();
        }
        if (kind.toUpper() == u'O' || kind.toUpper() == u'C')
            prompt.clear();
        if (prompt.startsWith(u'`'))
            prompt.remove(0, 1);
        if (const qsizetype deg = prompt.indexOf(u'°'); deg >= 0)
            prompt.truncate(deg);
        rows += QStringLiteral("<tr><td>%1</td><td>%2</td></tr>")
                    .arg(esc(fieldKind(kind)), esc(TrimBlanks(prompt)));
    }
    if (rows.isEmpty())
        return {};
    return QStringLiteral("<h3>Eingabefelder</h3><table cellpadding=\"3\">") + rows + QStringLiteral("</table>");
}

QString optionsHtml(const CommandInfo &info)
{
    QString rows;
    QChar letter;
    QString value;
    int position = 0;
    while (NextOption(info.OptionTemplate, letter, value, position)) {
        QString d = value;
        while (!d.isEmpty() && (d[0].isDigit() || d[0] == u'-'))
            d.remove(0, 1);
        if (d.isEmpty())
            continue;
        const QString kind = optionKind(d[0]);
        if (kind.isEmpty())
            continue;
        QString label = d.mid(1);
        QString items;
        if (d[0].toUpper() == u'B') {
            const qsizetype bar = label.indexOf(u'|');
            if (bar >= 0) {
                items = label.mid(bar + 1);
                items.replace(u'|', QStringLiteral(", "));
                label.truncate(bar);
            }
        }
        QString text = withoutAccessKey(TrimBlanks(label));
        text.replace(u'"', QString());
        if (!items.isEmpty())
            text += QStringLiteral(" (") + items + u')';
        rows += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td><td>%3</td></tr>")
                    .arg(esc(QString(letter)), esc(TrimBlanks(text)), esc(kind));
    }
    if (rows.isEmpty())
        return {};
    return QStringLiteral("<h3>Optionen</h3><table cellpadding=\"3\"><tr><th align=\"left\">Buchstabe</th>"
                          "<th align=\"left\">Bedeutung</th><th align=\"left\">Art</th></tr>")
           + rows + QStringLiteral("</table>");
}

QString indexHtml()
{
    QList<int> codes;
    for (int code = 1; code <= Cmd::Last; ++code)
        if (IsCatalogueCode(code) && !GetCommandInfo(code).Name.isEmpty())
            codes.append(code);
    std::sort(codes.begin(), codes.end(),
              [](int a, int b) { return CollateLess(GetCommandInfo(a).Name, GetCommandInfo(b).Name); });
    QString html = QStringLiteral("<h2>Velmo 2.0 – Befehle</h2><p>Ein Skript besteht aus Zeilen mit je einem "
                                  "Befehl. Mit F1 erscheint die Hilfe zum Befehl der aktuellen Zeile.</p><table "
                                  "cellpadding=\"2\">");
    for (int code : codes) {
        const CommandInfo info = GetCommandInfo(code);
        html += QStringLiteral("<tr><td><a href=\"topic:%1\">%2</a></td><td>%3</td></tr>")
                    .arg(1000 + code)
                    .arg(esc(info.Name), esc(info.Description));
    }
    return html + QStringLiteral("</table>");
}

} // namespace

QString HelpPage(int topic)
{
    const int code = topic - 1000;
    if (!IsCatalogueCode(code))
        return indexHtml();
    const CommandInfo info = GetCommandInfo(code);
    if (info.Name.isEmpty())
        return indexHtml();
    QString html = QStringLiteral("<h2>%1</h2><p>%2</p>").arg(esc(info.Name), esc(info.Description));
    html += fieldsHtml(info);
    html += optionsHtml(info);
    if (!info.DefaultParams.isEmpty())
        html += QStringLiteral("<h3>Voreinstellung</h3><p><tt>%1</tt></p>").arg(esc(info.DefaultParams));
    html += QStringLiteral("<p>Platzhalter in eckigen Klammern, z.&nbsp;B. [Datum], werden beim Ausführen durch "
                           "ihren Wert ersetzt.</p><p><a href=\"topic:0\">Alle Befehle</a></p>");
    return html;
}

HelpWindow::HelpWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("F_Hilfe"));
    setWindowTitle(QStringLiteral("Velmo 2.0 - Hilfe"));
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("T_Hilfe"));
    m_browser->setOpenLinks(false);
    m_browser->document()->setDocumentMargin(10);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    connect(m_browser, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        if (url.scheme() == QLatin1String("topic"))
            showTopic(url.path().toInt());
    });
    auto *close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
    resize(560, 480);
}

void HelpWindow::showTopic(int topic)
{
    m_topic = topic;
    m_browser->setHtml(HelpPage(topic));
}

} // namespace velmo
