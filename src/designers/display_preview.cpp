// Previews run the display executors directly, line by line, without a run: a run's end would
// close the windows again.
#include "display_preview.h"

#include "dialog_model.h"
#include "display/display.h"
#include "display/view_window.h"
#include "interpreter/interpreter.h"
#include "runtime/environment.h"
#include "script/catalogue.h"
#include "script/params.h"

#include <QGuiApplication>
#include <QScreen>

namespace velmo {

// Keeps every option token except Q, D, U, G, M, J and any C the line already has, writes each
// kept token back with OptionText, and appends a single C. A line that carried its own C therefore
// ends with exactly one C, always as the last character.
QString PreviewWindowParams(const QString &params)
{
    QString text, options;
    SplitDesignParams(params, text, options);
    QString kept;
    for (const OptionToken &t : OptionTokens(options)) {
        switch (t.letter.unicode()) {
        case 'Q': case 'D': case 'U': case 'G': case 'M': case 'J': case 'C': continue;
        default: kept += OptionText(t);
        }
    }
    // The C stays the very last character so that show() can drop it with chop(1) when the preview
    // must not take the keyboard.
    return text + u'|' + kept + u'C';
}

DisplayPreview::DisplayPreview(Host &host, Desktop *desktop, const QString &scriptFile, const QString &programDir)
    : m_ip(std::make_unique<Interpreter>(&host))
{
    EnvironmentOptions options;
    options.desktop = desktop;
    options.display = true;
    // With display set, the private interpreter gets the display code that the Anzeige executors
    // below rely on.
    ComposeInterpreter(*m_ip, options);
    m_ip->script.header.FileName = scriptFile;
    m_ip->programDir = programDir;
    // Nothing runs here: events of the windows find no run and stay quiet.
    m_ip->state.ErrorDisplay = false;
}

DisplayPreview::~DisplayPreview()
{
    close();
}

void DisplayPreview::close()
{
    // Unloads every view that this private interpreter created, and with them the preview window.
    if (m_ip)
        AttachDisplay(*m_ip).UnloadAllViews();
    m_window.clear();
}

void DisplayPreview::runLine(const ScriptLine &line)
{
    if (line.Flags & LineFlag::CommentedOut)
        return;
    QString params = line.Params;
    // Placeholders are expanded as a run would expand them, and each ¶ in the parameters becomes a
    // CR LF line break before the executor reads them.
    m_ip->ExpandPlaceholders(params, true);
    params.replace(QChar(0x00B6), QStringLiteral("\r\n"));
    int at = 0;
    Exec exec{params, at};
    // Only the window, element, list and menu codes are executed; every other code is silently
    // ignored.
    switch (line.Code) {
    case Cmd::Anzeigefenster: ExecAnzeigefenster(*m_ip, exec); break;
    case Cmd::AnzeigeElement: ExecAnzeigeElement(*m_ip, exec); break;
    case Cmd::AnzeigeListe: ExecAnzeigeListe(*m_ip, exec); break;
    case Cmd::AnzeigeMenue: ExecAnzeigeMenue(*m_ip, exec); break;
    default: break;
    }
}

ViewWindow *DisplayPreview::show(const QVector<ScriptLine> &lines, bool centred, bool activate)
{
    // Closes the previous preview first, so that elements from earlier lines do not remain in the
    // new window.
    close();
    ViewSystem &views = AttachDisplay(*m_ip);
    // The main view becomes the current one, so the window and element lines act on it.
    views.makeMainCurrent();
    if (ViewWindow *w = views.mainView()) {
        w->setAttribute(Qt::WA_ShowWithoutActivating, !activate);
        // Already shown, the window line neither shows nor activates it again.
        if (!activate)
            w->show();
    }
    for (const ScriptLine &line : lines) {
        ScriptLine l = line;
        if (l.Code == Cmd::Anzeigefenster) {
            l.Params = PreviewWindowParams(l.Params);
            if (!activate)
                l.Params.chop(1); // the C that would activate it
        }
        runLine(l);
    }
    m_window = views.mainView();
    if (m_window) {
        // Centring uses the frame geometry only after all lines have run, because the window line
        // can change the size.
        if (centred)
            if (QScreen *screen = QGuiApplication::primaryScreen()) {
                QRect r = m_window->frameGeometry();
                r.moveCenter(screen->availableGeometry().center());
                m_window->move(r.topLeft());
            }
        m_window->show();
        m_window->raise();
        if (activate)
            m_window->activateWindow();
    }
    return m_window;
}

ViewWindow *DisplayPreview::emptyWindow(const QString &title)
{
    // No lines run here; the caller runs its menu lines into the returned window.
    close();
    ViewSystem &views = AttachDisplay(*m_ip);
    views.makeMainCurrent();
    m_window = views.mainView();
    if (m_window)
        m_window->setWindowTitle(title);
    return m_window;
}

} // namespace velmo
