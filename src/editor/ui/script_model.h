// The script as a two-column table for the list LV1: column 0 the icon (breakpoint or
// commented out), column 1 the readable row text; one row per line plus the trailing row.
#pragma once

#include "editor/core/settings.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QVector>

namespace velmo {

class EditorDocument;
class Script;

class ScriptModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The code of the row's line (0 for the trailing row).
    static constexpr int CodeRole = Qt::UserRole + 1;

    explicit ScriptModel(EditorDocument &document, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Indentation, colours: every row is drawn anew.
    void setSettings(const EditorSettings &settings);
    // The row's text as the list shows it; the trailing row is empty.
    QString rowText(int row) const;
    // Catches up with changes made to the script without a signal (a freshly loaded script).
    void refresh();

    static QIcon stopIcon();
    static QIcon nextIcon();

private:
    void linesChanged(int first, int last);
    void rebuild();

    EditorDocument &m_document;
    const Script &m_script;
    EditorSettings m_settings;
    int m_rows = 1;
    quint64 m_revision = 0;
    QVector<int> m_depths;
    mutable QVector<QString> m_texts;
    mutable QVector<bool> m_valid;
};

} // namespace velmo
