#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class GalleryWorksModel;

/// The adaptive grid of a gallery feed as a list of rows, so that a plain
/// lazy list view can show it. Pictures differ in shape; the tiles of a row
/// share one picture height, the mean of their natural heights, and each
/// picture is cropped to fill it, so that a row leaves no hole under its
/// shorter tiles. Columns are 240 to 320 wide with 12 between
/// them, as many as fit the width; the grid is centred when they reach their
/// widest. Appending works touches only the last row and the new ones.
class GalleryGridRows : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(GalleryWorksModel* source READ source WRITE setSource NOTIFY sourceChanged)
    /// The width the grid may take.
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY layoutChanged)
    Q_PROPERTY(int columns READ columns NOTIFY layoutChanged)
    Q_PROPERTY(double columnWidth READ columnWidth NOTIFY layoutChanged)
    /// Width of the columns with their gaps; at most `width`.
    Q_PROPERTY(double gridWidth READ gridWidth NOTIFY layoutChanged)

public:
    static constexpr double minColumn = 240;
    static constexpr double maxColumn = 320;
    static constexpr double spacing = 12;
    /// Height of a tile's text block below its picture.
    static constexpr double textBlockHeight = 66;

    enum Role {
        WorksRole = Qt::UserRole + 1, ///< the row's GalleryWork values
        FirstIndexRole, ///< row of the first work in the source
        RowHeightRole,
        PictureHeightRole, ///< height of every picture of the row
    };

    explicit GalleryGridRows(QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] GalleryWorksModel* source() const { return m_source; }
    void setSource(GalleryWorksModel* source);
    [[nodiscard]] double width() const { return m_width; }
    void setWidth(double width);
    [[nodiscard]] int columns() const { return m_columns; }
    [[nodiscard]] double columnWidth() const { return m_columnWidth; }
    [[nodiscard]] double gridWidth() const;
    /// Height of the pictures of row `row`: the mean of their heights at
    /// the column width.
    [[nodiscard]] double pictureHeight(int row) const;
    /// Height of the row `row`: its pictures plus the text block.
    [[nodiscard]] double rowHeight(int row) const;

    /// Columns and their width for `width`.
    static std::pair<int, double> layoutFor(double width);

Q_SIGNALS:
    void sourceChanged();
    void layoutChanged();

private:
    [[nodiscard]] int rowsFor(int works) const { return m_columns > 0 ? (works + m_columns - 1) / m_columns : 0; }
    void rebuild();
    void onInserted(int first, int last);
    void onRemoved();
    void onChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);

    QPointer<GalleryWorksModel> m_source;
    double m_width = 0;
    int m_columns = 1;
    double m_columnWidth = minColumn;
    int m_rows = 0;
};
