// F_Eingabe, the one-line text input form, and the form helpers the other dialogs share.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace velmo {

void CenterForm(QWidget *form);
void SelectAllText(QLineEdit *box);

class InputDialog : public QDialog {
    Q_OBJECT
public:
    explicit InputDialog(QWidget *parent = nullptr);

    QLabel *label() const { return m_label; }
    QLineEdit *textBox() const { return m_text; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    // "OK" after the OK button, empty otherwise.
    QString tag() const { return m_tag; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *m_label;
    QLineEdit *m_text;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    QString m_tag;
};

} // namespace velmo
