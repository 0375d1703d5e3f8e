// The editor's commands over the whole script: search, search next, search and replace, the
// German-English translation, the printout (a printer through the print dialog, else a PDF),
// the go-to dialog and commenting lines out.
#pragma once

#include <QObject>
#include <QString>

namespace velmo {

class Beeper;
class Host;
class MainWindow;

class EditingCommands : public QObject {
    Q_OBJECT
public:
    // Registers the handlers in the window's action table; lives as long as the window.
    EditingCommands(MainWindow &window, Host &host, Beeper &beeper, const QString &programDir);

    // next: "&Weitersuchen" (asks only when no term is remembered yet).
    void search(bool next);
    void replace();
    void translate();
    void print();
    // "&Gehe zu Zeile...": the dialog "Sprung zu Zeile".
    void goToLine();
    // The context menu's jump item: prepared for the current row when the menu opens.
    void prepareJumpItem();
    void jump();
    int jumpTarget() const { return m_jumpTarget; }
    // "&Kommentierung ein/aus" over the selected lines.
    void toggleComment();

    // The search memory, kept for the life of the window.
    QString searchTerm() const { return m_term; }
    QString replacement() const { return m_replacement; }
    // The PDF file the last printout went to (empty when it went to a printer).
    QString lastPdf() const { return m_lastPdf; }

private:
    QString rowText(int row) const;

    MainWindow &m_window;
    Host &m_host;
    Beeper &m_beeper;
    QString m_programDir;
    QString m_term;
    QString m_replacement;
    QString m_lastPdf;
    int m_jumpTarget = -1;
};

} // namespace velmo
