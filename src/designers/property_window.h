// frmProps ("Eigenschaften"): the tool palette and the property rows of the selected element
// or of the window, with "Setzen".
#pragma once

#include "dialog_model.h"

#include <QWidget>
#include <functional>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmo {

class PropertyWindow : public QWidget {
    Q_OBJECT
public:
    explicit PropertyWindow(QWidget *parent = nullptr);

    // Rebuilds the rows when the kind changed, then fills them.
    // hints: grey texts of empty rows (where an element is without its position in the line).
    void showProps(int kind, const QStringList &values, const QStringList &hints = {});
    int kind() const { return m_kind; }
    QStringList values() const;
    void setValue(int row, const QString &value);
    // The editor of a row: a QLineEdit or a QCheckBox.
    QWidget *editor(int row) const;
    QLabel *caption(int row) const;
    QPushButton *moreButton(int row) const;
    QPushButton *setButton() const { return m_set; }

    int tool() const;
    void setTool(int tool);
    QAbstractButton *toolButton(int tool) const;

signals:
    void setClicked();
    // "..." of a C or F row.
    void moreClicked(int row);
    void toolChosen(int tool);
    void previewClicked();
    void finishClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Without it the designer could not go on: closing it means "Fertig".
    void closeEvent(QCloseEvent *event) override;

private:
    struct Row {
        QLabel *caption = nullptr;
        QWidget *editor = nullptr;
        QPushButton *more = nullptr;
    };
    void rebuild(int kind);

    int m_kind = -1;
    QButtonGroup *m_tools = nullptr;
    QWidget *m_rowsWidget = nullptr;
    QGridLayout *m_grid = nullptr;
    QVector<Row> m_rows;
    QPushButton *m_set = nullptr;
};

} // namespace velmo
