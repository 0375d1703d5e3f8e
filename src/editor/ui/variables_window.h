// F_Variablen: the variables of the script with their values, an expression box, refresh by hand
// or once a second, and changing one value. Looking never acts: no dialogs, no new files.
#pragma once

#include <QDialog>
#include <QTimer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace velmo {

class Host;
class Interpreter;

class VariablesWindow : public QDialog {
    Q_OBJECT
public:
    VariablesWindow(Interpreter &interpreter, Host &host, const QString &settingsFile, QWidget *parent);

    // The names the window shows: those the script uses, in script order, then variables the
    // store holds that the script does not name.
    static QStringList Names(Interpreter &interpreter);

    // "&Erneuern": the list and the expression anew; without any name the list stays.
    void refresh();
    // "&Ändern..." on the current row.
    void changeCurrent();

    QTreeWidget *list() const { return m_list; }
    QLineEdit *expression() const { return m_expression; }
    QLabel *resultLabel() const { return m_result; }
    QCheckBox *cyclic() const { return m_cyclic; }
    QTimer &cycleTimer() { return m_timer; }

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void sortBy(int column);
    QString valueOf(const QString &name);

    Interpreter &m_ip;
    Host &m_host;
    QString m_settingsFile;
    QTreeWidget *m_list = nullptr;
    QLineEdit *m_expression = nullptr;
    QLabel *m_result = nullptr;
    QPushButton *m_refresh = nullptr;
    QCheckBox *m_cyclic = nullptr;
    QPushButton *m_change = nullptr;
    QPushButton *m_done = nullptr;
    QTimer m_timer;
    int m_sortColumn = -1; // -1: script order
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_placed = false;
};

} // namespace velmo
