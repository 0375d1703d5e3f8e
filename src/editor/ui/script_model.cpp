// Row texts are made when a row is first shown and kept until its line or its block depth
// changes, so a one-line edit in a long script redraws only what it touched.
#include "script_model.h"

#include "display/colours.h"
#include "editor/core/document.h"
#include "editor/core/render.h"

#include <QPainter>
#include <QPixmap>

namespace velmo {

ScriptModel::ScriptModel(EditorDocument &document, QObject *parent)
    : QAbstractTableModel(parent), m_document(document), m_script(document.script())
{
    connect(&document, &EditorDocument::linesChanged, this, &ScriptModel::linesChanged);
    rebuild();
}

int ScriptModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows; }

int ScriptModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 2; }

Qt::ItemFlags ScriptModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

void ScriptModel::setSettings(const EditorSettings &settings)
{
    m_settings = settings;
    m_valid.fill(false);
    if (m_rows > 0)
        emit dataChanged(index(0, 0), index(m_rows - 1, 1));
}

QString ScriptModel::rowText(int row) const
{
    if (row < 0 || row >= m_rows || row >= m_script.LineCount())
        return {};
    if (!m_valid[row]) {
        const RowTextOptions o{m_settings.BlockIndent, m_settings.Indent};
        m_texts[row] = RowText(m_script, row, m_depths.value(row), o);
        m_valid[row] = true;
    }
    return m_texts[row];
}

QVariant ScriptModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = index.row();
    const bool isLine = row < m_script.LineCount();
    switch (role) {
    case Qt::DisplayRole:
        return index.column() == 1 ? rowText(row) : QVariant();
    case Qt::ToolTipRole:
        // Long rows are cut at the list's edge; the whole text shows on hovering.
        if (index.column() == 1 && isLine) {
            const QString text = rowText(row);
            return text.size() > 60 ? text.trimmed() : QVariant();
        }
        return {};
    case Qt::DecorationRole:
        if (index.column() == 0 && isLine) {
            const RowLook look = LineLook(m_script.line(row), m_settings);
            if (look.icon == RowLook::Stop)
                return stopIcon();
            if (look.icon == RowLook::Next)
                return nextIcon();
        }
        return {};
    case Qt::ForegroundRole:
        if (isLine)
            return toQColor(paletteColour(LineLook(m_script.line(row), m_settings).colour));
        return {};
    case CodeRole:
        return isLine ? m_script.line(row).Code : 0;
    default:
        return {};
    }
}

void ScriptModel::rebuild()
{
    beginResetModel();
    m_rows = m_script.LineCount() + 1;
    m_depths = BlockDepths(m_script);
    m_texts = QVector<QString>(m_rows);
    m_valid = QVector<bool>(m_rows, false);
    m_revision = m_script.revision();
    endResetModel();
}

void ScriptModel::refresh()
{
    if (m_revision != m_script.revision() || m_rows != m_script.LineCount() + 1)
        rebuild();
}

void ScriptModel::linesChanged(int first, int last)
{
    const int rows = m_script.LineCount() + 1;
    if (rows != m_rows || (first <= 0 && last < 0)) {
        // Lines came or went: a reset is cheaper than telling the view row by row, and the
        // window puts back selection and view afterwards.
        rebuild();
        return;
    }
    const QVector<int> depths = BlockDepths(m_script);
    if (last < 0 || last >= rows)
        last = rows - 1;
    first = qBound(0, first, rows - 1);
    int low = first, high = last;
    for (int r = first; r <= last; ++r)
        m_valid[r] = false;
    // A changed line may open or close a block: rows whose depth moved are drawn anew.
    for (int r = 0; r < rows; ++r) {
        if (depths[r] != m_depths.value(r, -1)) {
            m_valid[r] = false;
            low = std::min(low, r);
            high = std::max(high, r);
        }
    }
    m_depths = depths;
    m_revision = m_script.revision();
    emit dataChanged(index(low, 0), index(high, 1));
}

namespace {

// Drawn at twice the size, so the icons stay sharp on scaled screens.
QPixmap iconCanvas()
{
    QPixmap p(32, 32);
    p.setDevicePixelRatio(2);
    p.fill(Qt::transparent);
    return p;
}

} // namespace

QIcon ScriptModel::stopIcon()
{
    static const QIcon icon = [] {
        QPixmap p = iconCanvas();
        QPainter g(&p);
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(QPen(QColor(120, 0, 0), 1));
        g.setBrush(QColor(220, 30, 30));
        g.drawEllipse(QRectF(2.5, 2.5, 11, 11));
        return QIcon(p);
    }();
    return icon;
}

QIcon ScriptModel::nextIcon()
{
    static const QIcon icon = [] {
        QPixmap p = iconCanvas();
        QPainter g(&p);
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(QPen(QColor(40, 40, 140), 2));
        g.drawLine(QPointF(3, 8), QPointF(12, 8));
        g.drawLine(QPointF(9, 4.5), QPointF(12.5, 8));
        g.drawLine(QPointF(9, 11.5), QPointF(12.5, 8));
        return QIcon(p);
    }();
    return icon;
}

} // namespace velmo
