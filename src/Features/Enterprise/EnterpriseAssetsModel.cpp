/*
 * Keeps the loaded assets in one list and tells views of each change as inserted or removed rows,
 * with the list altered between the matching begin and end calls. Views read it through `data()`,
 * which turns a role into a ready display value. Calls that change the list emit `countChanged`
 * and then `assetsChanged` once the rows are settled, so listeners see the final list.
 */
#include "Features/Enterprise/EnterpriseAssetsModel.h"

#include "Shared/MediaLocation.h"
#include "Shared/NRFormat.h"

EnterpriseAssetsModel::EnterpriseAssetsModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int EnterpriseAssetsModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: rows have no children, so a valid parent has none to count.
    return parent.isValid() ? 0 : int(m_assets.size());
}

QVariant EnterpriseAssetsModel::data(const QModelIndex& index, int role) const
{
    // Rejects invalid, nested and out-of-range indexes, which keeps `at()` below within bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const OrgAsset& asset = m_assets.at(index.row());
    switch (role) {
    case AssetIdRole:
        return asset.id;
    case DisplayTitleRole:
        return asset.displayTitle();
    case IsVideoRole:
        return asset.isVideo();
    case ThumbSourceRole:
        return thumbSource(asset);
    case OwnerNameRole:
        return asset.ownerName();
    case TimeTextRole:
        return asset.createdAt ? NRFormat::formatTime(*asset.createdAt) : QString();
    case AccessibleNameRole:
        return accessibleName(asset);
    default:
        return {};
    }
}

QHash<int, QByteArray> EnterpriseAssetsModel::roleNames() const
{
    return { { AssetIdRole, "assetId" }, { DisplayTitleRole, "displayTitle" }, { IsVideoRole, "isVideo" },
        { ThumbSourceRole, "thumbSource" }, { OwnerNameRole, "ownerName" }, { TimeTextRole, "timeText" },
        { AccessibleNameRole, "accessibleName" } };
}

// A linear search. The result points into `m_assets` and must not be kept across a change of the
// list.
const OrgAsset* EnterpriseAssetsModel::find(const QString& id) const
{
    for (const OrgAsset& asset : m_assets) {
        if (asset.id == id)
            return &asset;
    }
    return nullptr;
}

void EnterpriseAssetsModel::replace(const QList<OrgAsset>& assets)
{
    if (assets == m_assets)
        return;
    const bool hadRows = !m_assets.isEmpty();
    if (hadRows) {
        // Row ranges include their last row: three assets are 0 to 2. An empty list would give 0
        // to -1, which is why both halves are guarded.
        beginRemoveRows({}, 0, int(m_assets.size()) - 1);
        m_assets.clear();
        endRemoveRows();
    }
    if (!assets.isEmpty()) {
        beginInsertRows({}, 0, int(assets.size()) - 1);
        m_assets = assets;
        endInsertRows();
    }
    Q_EMIT countChanged();
    Q_EMIT assetsChanged();
}

void EnterpriseAssetsModel::append(const QList<OrgAsset>& assets)
{
    if (assets.isEmpty())
        return;
    // With 20 assets held and 5 arriving, the new rows are 20 to 24; existing rows keep their
    // numbers.
    const int first = int(m_assets.size());
    beginInsertRows({}, first, first + int(assets.size()) - 1);
    m_assets.append(assets);
    endInsertRows();
    Q_EMIT countChanged();
    Q_EMIT assetsChanged();
}

void EnterpriseAssetsModel::removeAll(const QString& id)
{
    bool removed = false;
    // From the back, so that earlier rows keep their numbers.
    for (int row = int(m_assets.size()) - 1; row >= 0; --row) {
        if (m_assets.at(row).id != id)
            continue;
        // Each match is announced as its own row. Removing "a" from a, b, a takes row 2, then row
        // 0, and leaves b; the two signals follow once after the loop.
        beginRemoveRows({}, row, row);
        m_assets.removeAt(row);
        endRemoveRows();
        removed = true;
    }
    if (removed) {
        Q_EMIT countChanged();
        Q_EMIT assetsChanged();
    }
}

void EnterpriseAssetsModel::clear()
{
    if (m_assets.isEmpty())
        return;
    beginRemoveRows({}, 0, int(m_assets.size()) - 1);
    m_assets.clear();
    endRemoveRows();
    Q_EMIT countChanged();
    Q_EMIT assetsChanged();
}

QString EnterpriseAssetsModel::thumbSource(const OrgAsset& asset)
{
    // A present thumbnail wins even when empty: then the tile shows its placeholder.
    const std::optional<QString>& location = asset.thumbUrl ? asset.thumbUrl : asset.resultUrl;
    const MediaLocation resolved = MediaLocation::resolve(location);
    // Only web addresses are handed out; other kinds give "". Full encoding keeps the text a valid
    // address, for example a space as %20.
    return resolved.kind() == MediaLocation::Kind::Web ? resolved.url().toString(QUrl::FullyEncoded) : QString();
}

QString EnterpriseAssetsModel::accessibleName(const OrgAsset& asset)
{
    return asset.displayTitle() + QStringLiteral("，")
        + (asset.isVideo() ? QStringLiteral("视频") : QStringLiteral("图片")) + QStringLiteral("，") + asset.ownerName()
        + QStringLiteral("分享");
}

#include "moc_EnterpriseAssetsModel.cpp"
