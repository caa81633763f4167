#pragma once

#include "Shared/APIModels/Drama.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QtQml/qqmlregistration.h>

/// The shots of the open project as the board's grid shows them. A new
/// state of the project changes the model row by row (changed rows, moves,
/// inserts, removals, matched by shot id) and never resets it, so cards that
/// did not change keep their items, pictures and menus.
class DramaShotListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The board makes its shot list")

public:
    enum Role {
        ShotRole = Qt::UserRole + 1,
        ShotIdRole,
        BusyRole,
        CanMoveUpRole,
        CanMoveDownRole,
    };

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    /// Brings the rows to `shots` in that order; `busy` are the ids whose
    /// single render is in flight.
    void apply(const QList<DramaShot>& shots, const QSet<QString>& busy);
    [[nodiscard]] const DramaShot& shotAt(int row) const { return m_rows.at(row).shot; }

private:
    struct Row {
        DramaShot shot;
        bool busy = false;
        bool canMoveUp = false;
        bool canMoveDown = false;
        bool operator==(const Row&) const = default;
    };

    QList<Row> m_rows;
};
