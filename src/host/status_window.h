// F_Status, the modeless status window with its main text, progress line, progress bar and
// cancel button.
#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace velmo {

class StatusWindow : public QDialog {
    Q_OBJECT
public:
    explicit StatusWindow(QWidget *parent = nullptr);

    QLabel *textLabel() const { return m_text; }         // L_Text
    QLabel *progressLabel() const { return m_progress; } // L_Status1
    QFrame *barFrame() const;                            // Shape1
    QWidget *bar() const;                                // Shape2
    QPushButton *cancelButton() const { return m_cancel; }

    void setText(const QString &text);
    void setProgressText(const QString &text);
    // Share of the bar, clamped to 0..100.
    void setPercent(int percent);
    int percent() const;
    // Cancel stays disabled from now on.
    void lockCancel();
    bool cancelLocked() const { return m_locked; }
    void setCancelEnabled(bool enabled);

signals:
    void cancelRequested();

protected:
    // Esc and the window manager's close act like the cancel button.
    void reject() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void requestCancel();

    QLabel *m_text;
    QLabel *m_progress;
    class ProgressFrame *m_frame;
    QPushButton *m_cancel;
    bool m_locked = false;
};

} // namespace velmo
