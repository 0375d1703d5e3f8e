// frmMenuDesigner ("Menü-Designer"): the menu bar of a display window as an indented list,
// checked before it is tested, inserted or copied; frmMenuTest shows it with the runtime's
// own menu code.
#pragma once

#include "menu_model.h"

#include <QDialog>
#include <QPointer>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTreeWidget;

namespace velmo {

class Beeper;
class Desktop;
class DisplayPreview;
class Host;
class ViewWindow;

class MenuDesigner : public QDialog {
    Q_OBJECT
public:
    MenuDesigner(const QVector<ScriptLine> &lines, bool existing, Host &host, Beeper &beeper, Desktop *desktop,
                 QWidget *parent = nullptr);
    ~MenuDesigner() override;

    const QVector<MenuRow> &rows() const { return m_rows; }
    QVector<ScriptLine> lines() const { return MenuLinesFromRows(m_rows); }
    bool modified() const { return m_modified; }
    bool existing() const { return m_existing; }
    int currentRow() const;
    void selectRow(int row);

    QTreeWidget *list() const { return m_list; }
    QLineEdit *captionEdit() const { return m_caption; }
    QLineEdit *idEdit() const { return m_id; }
    QCheckBox *checkBox() const { return m_check; }
    QScrollBar *levelBar() const { return m_levelBar; }
    QScrollBar *moveBar() const { return m_moveBar; }
    QLabel *hint() const { return m_hint; }
    // The test window while it is open.
    ViewWindow *testWindow() const;

    void addMenu();
    void addItem();
    void deleteRow();
    void changeLevel(int delta);
    void moveRow(int delta);
    // CheckMenu with its message; true when the menu may be used.
    bool check();
    void testMenu();
    void insertIntoScript();
    void copyToClipboard();

signals:
    void insertRequested(const QVector<ScriptLine> &lines);
    void clipboardRequested(const QVector<ScriptLine> &lines);

public slots:
    void reject() override;

private:
    void fillList();
    void showRow(int row);
    void updateRow(int row);
    void rowChanged();
    void captionEdited(const QString &text);
    void idEdited(const QString &text);
    bool refuseBar(QLineEdit *edit, const QString &text);
    void beep();

    QVector<MenuRow> m_rows;
    bool m_existing = false;
    bool m_modified = false;
    bool m_filling = false;
    Host &m_host;
    Beeper &m_beeper;
    Desktop *m_desktop;
    QTreeWidget *m_list = nullptr;
    QLineEdit *m_caption = nullptr;
    QLineEdit *m_id = nullptr;
    QCheckBox *m_check = nullptr;
    QPushButton *m_delete = nullptr;
    QScrollBar *m_levelBar = nullptr;
    QScrollBar *m_moveBar = nullptr;
    QLabel *m_hint = nullptr;
    std::unique_ptr<DisplayPreview> m_test;
};

} // namespace velmo
