// The host for programs with a display: Qt message boxes, the common dialogs and the
// interpreter's own forms.
#pragma once

#include "platform/host.h"
#include "status_window.h"

#include <QPointer>

namespace velmo {

class WidgetHost : public Host {
public:
    ~WidgetHost() override;

    int messageBox(const QString &text, const QString &title, Buttons buttons, Icon icon,
                   int defaultButton = 0) override;
    bool promptText(const QString &initial, const QString &prompt, const QString &caption, bool password,
                    QString &answer) override;
    bool hasDisplay() const override { return true; }

    FileResult chooseFile(const FileRequest &request, QString &path) override;
    bool choosePath(const PathRequest &request, QString &path) override;
    QString browseForFolder(const QString &start, const QString &fileTest, const QString &prompt,
                            const DriveLetters &drives) override;
    bool chooseFont(const QString &title, QString &family, double &pointSize) override;
    // The system's colour dialog, captioned "Farbe wählen".
    bool chooseColour(quint32 &colour) override;
    bool chooseGroup(const QString &prompt, const QStringList &groups, const QString &defaultGroup,
                     QString &answer) override;

    void updateStatus(const StatusUpdate &update) override;
    void setStatusProgress(const QString &text) override;
    void closeStatus() override;
    bool statusOpen() const override { return !m_status.isNull(); }
    void setStatusCancelEnabled(bool enabled) override;
    void setStatusCancelHandler(std::function<void()> handler) override { m_statusCancel = std::move(handler); }
    // The open status window, for tests and for commands that redraw it.
    StatusWindow *statusWindow() const { return m_status; }

    void pushPointer(Pointer shape) override;
    void popPointer() override;

private:
    QPointer<StatusWindow> m_status;
    std::function<void()> m_statusCancel;
};

// Texts of the script use CR LF; labels want plain LF.
QString DisplayText(const QString &text);

} // namespace velmo
