/*
 * Groups the works of a flat source model into rows of m_columns tiles and serves each row as one
 * list item. setWidth() picks the columns and setSource() hooks onto the source's signals; both
 * keep m_rows, the row count last told to the views, in step. Tiles and heights are not cached:
 * data() computes them from the source at each call. Appends and removals are passed on as row
 * changes, while insertions elsewhere and a new column count reset the model.
 */
#include "Features/Gallery/GalleryGridRows.h"

#include "Core/State/GalleryStore.h"

#include <algorithm>
#include <cmath>

GalleryGridRows::GalleryGridRows(QObject* parent)
    : QAbstractListModel(parent)
{
}

int GalleryGridRows::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

QVariant GalleryGridRows::data(const QModelIndex& index, int role) const
{
    if (!m_source || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int first = index.row() * m_columns;
    switch (role) {
    case WorksRole: {
        QVariantList works;
        // The last row may be partial: 7 works in 3 columns give row 2 first = 6 and end = 7, so
        // one tile.
        const int end = std::min(first + m_columns, m_source->rowCount());
        for (int i = first; i < end; ++i)
            works.append(QVariant::fromValue(m_source->at(i)));
        return works;
    }
    case FirstIndexRole:
        return first;
    case RowHeightRole:
        return rowHeight(index.row());
    case PictureHeightRole:
        return pictureHeight(index.row());
    default:
        return {};
    }
}

QHash<int, QByteArray> GalleryGridRows::roleNames() const
{
    return { { WorksRole, "works" }, { FirstIndexRole, "firstIndex" }, { RowHeightRole, "rowHeight" },
        { PictureHeightRole, "pictureHeight" } };
}

void GalleryGridRows::setSource(GalleryWorksModel* source)
{
    if (m_source == source)
        return;
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (m_source) {
        // The source emits this after its own change, so its rowCount() is already the new count
        // in the handler.
        connect(m_source, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { onInserted(first, last); });
        connect(m_source, &QAbstractItemModel::rowsRemoved, this, [this] { onRemoved(); });
        connect(m_source, &QAbstractItemModel::dataChanged, this, &GalleryGridRows::onChanged);
        connect(m_source, &QAbstractItemModel::modelReset, this, [this] { rebuild(); });
        // QPointers are cleared before destroyed() is emitted, so rebuild() sees no source and
        // drops to 0 rows.
        connect(m_source, &QObject::destroyed, this, [this] { rebuild(); });
    }
    rebuild();
    Q_EMIT sourceChanged();
}

void GalleryGridRows::setWidth(double width)
{
    if (qFuzzyCompare(m_width + 1, width + 1))
        return;
    m_width = width;
    const auto [columns, columnWidth] = layoutFor(width);
    const bool columnsChanged = columns != m_columns;
    m_columns = columns;
    m_columnWidth = columnWidth;
    // Another column count moves works between rows, so no row can be kept.
    if (columnsChanged) {
        rebuild();
    } else if (m_rows > 0) {
        // Same tiles per row: only the heights change.
        Q_EMIT dataChanged(index(0), index(m_rows - 1), { RowHeightRole, PictureHeightRole });
    }
    Q_EMIT layoutChanged();
}

double GalleryGridRows::gridWidth() const
{
    return m_columns * m_columnWidth + (m_columns - 1) * spacing;
}

double GalleryGridRows::pictureHeight(int row) const
{
    if (!m_source)
        return 0;
    const int first = row * m_columns;
    const int end = std::min(first + m_columns, m_source->rowCount());
    if (end <= first)
        return 0;
    double total = 0;
    for (int i = first; i < end; ++i)
        total += m_columnWidth / m_source->at(i).aspectRatio();
    // The mean is over the tiles present, not over m_columns. At width 240, ratios 1 and 0.75 give
    // 240 and 320, so 280.
    return std::ceil(total / (end - first));
}

double GalleryGridRows::rowHeight(int row) const
{
    return m_source ? pictureHeight(row) + textBlockHeight : 0;
}

std::pair<int, double> GalleryGridRows::layoutFor(double width)
{
    // The negated test also catches NaN, which std::max turns into 0 because 0.0 is its first
    // argument.
    if (!(width > minColumn))
        return { 1, std::max(0.0, width) };
    // Each column brings one gap except the last, hence the added spacing: width 1000 gives 1012 /
    // 252, so 4 columns of (1000 - 36) / 4 = 241.
    const int columns = std::max(1, int(std::floor((width + spacing) / (minColumn + spacing))));
    const double columnWidth = std::min(maxColumn, (width - (columns - 1) * spacing) / columns);
    return { columns, columnWidth };
}

void GalleryGridRows::rebuild()
{
    const int rows = m_source ? rowsFor(m_source->rowCount()) : 0;
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

void GalleryGridRows::onInserted(int first, int last)
{
    if (!m_source)
        return;
    const int before = first;
    const int after = m_source->rowCount();
    // Rows can be kept only when the new works end the list; anywhere else they shift the tiles
    // behind them.
    if (last != after - 1 || before + (last - first + 1) != after) {
        rebuild(); // not an append
        return;
    }
    const int oldRows = m_rows;
    const int newRows = rowsFor(after);
    // The partial last row takes new tiles.
    if (oldRows > 0 && before % m_columns != 0)
        Q_EMIT dataChanged(index(oldRows - 1), index(oldRows - 1));
    // From 7 to 12 works in 3 columns, row 2 fills up and row 3 is new. From 7 to 9 no row is
    // added.
    if (newRows > oldRows) {
        beginInsertRows({}, oldRows, newRows - 1);
        m_rows = newRows;
        endInsertRows();
    }
}

void GalleryGridRows::onRemoved()
{
    if (!m_source)
        return;
    const int newRows = rowsFor(m_source->rowCount());
    if (newRows < m_rows) {
        beginRemoveRows({}, newRows, m_rows - 1);
        m_rows = newRows;
        endRemoveRows();
    }
    // A removal may shift works in the rows that stay, so all of them are refreshed, wherever it
    // happened.
    if (m_rows > 0)
        Q_EMIT dataChanged(index(0), index(m_rows - 1));
}

void GalleryGridRows::onChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    if (m_rows == 0 || m_columns <= 0)
        return;
    // Works 4 to 7 in 3 columns touch rows 1 and 2. The clamp keeps both indexes within the rows
    // told to the views.
    const int first = std::min(topLeft.row() / m_columns, m_rows - 1);
    const int last = std::min(bottomRight.row() / m_columns, m_rows - 1);
    Q_EMIT dataChanged(index(first), index(last), { WorksRole });
}

#include "moc_GalleryGridRows.cpp"
