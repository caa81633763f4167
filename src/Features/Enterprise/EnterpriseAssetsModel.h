#pragma once

#include "Shared/APIModels/Enterprise.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

/// The loaded assets of the shared space as a list model. A further page is
/// inserted at the end and a removal takes out its rows; a whole reset is
/// never used, so a grid keeps its place while pages arrive.
class EnterpriseAssetsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The asset list belongs to the enterprise store")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        AssetIdRole = Qt::UserRole + 1,
        DisplayTitleRole,
        IsVideoRole,
        /// The thumbnail's address: from `thumbUrl` when present (even empty), else `resultUrl`; "" for none.
        ThumbSourceRole,
        OwnerNameRole,
        /// `createdAt` formatted, or "" when absent.
        TimeTextRole,
        AccessibleNameRole,
    };

    explicit EnterpriseAssetsModel(QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] const QList<OrgAsset>& assets() const { return m_assets; }
    [[nodiscard]] bool isEmpty() const { return m_assets.isEmpty(); }
    /// The first asset with `id`, front to back, or null.
    [[nodiscard]] const OrgAsset* find(const QString& id) const;

    /// Replaces the list; an equal list changes nothing and reports nothing.
    void replace(const QList<OrgAsset>& assets);
    void append(const QList<OrgAsset>& assets);
    /// Takes out every asset with `id`, keeping the others in order.
    void removeAll(const QString& id);
    void clear();

    /// The thumbnail address of a tile (see `ThumbSourceRole`).
    [[nodiscard]] static QString thumbSource(const OrgAsset& asset);
    /// "<title>，视频|图片，<sharer>分享".
    [[nodiscard]] static QString accessibleName(const OrgAsset& asset);

Q_SIGNALS:
    void countChanged();
    /// The list's content changed (rows added, removed or replaced).
    void assetsChanged();

private:
    QList<OrgAsset> m_assets;
};
