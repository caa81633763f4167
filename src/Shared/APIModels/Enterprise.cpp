/*
 * Chooses the texts shown for a shared asset and hashes assets by value. The hash of an asset
 * takes in its parameters and owner through their own overloads, with one seed passed along. Equal
 * objects must hash equally, so hash only fields that `operator==` compares.
 */
#include "Shared/APIModels/Enterprise.h"

#include <QHashFunctions>

QString OrgAsset::displayTitle() const
{
    if (title && !title->isEmpty())
        return *title;
    if (prompt && !prompt->isEmpty())
        return *prompt;
    return isVideo() ? QStringLiteral("视频素材") : QStringLiteral("图片素材");
}

QString OrgAsset::ownerName() const
{
    // Tests presence only: an empty nickname is returned as it is, unlike the title and prompt
    // above.
    if (owner && owner->nickname)
        return *owner->nickname;
    return QStringLiteral("已退出成员");
}

namespace {

// Presence is hashed too, so an absent field and an empty one differ.
template<typename T> size_t hashOptional(const std::optional<T>& value, size_t seed)
{
    return value ? qHashMulti(seed, quint8(1), *value) : qHashMulti(seed, quint8(0));
}

} // namespace

size_t qHash(const OrgAssetParams& p, size_t seed)
{
    // Each result seeds the next step, so the same text under `ratio` or under `resolution` enters
    // the hash differently.
    for (const auto& text : { p.size, p.negativePrompt, p.ratio, p.resolution, p.mode, p.firstFrameUrl })
        seed = hashOptional(text, seed);
    seed = hashOptional(p.n, seed);
    return hashOptional(p.duration, seed);
}

size_t qHash(const OrgAsset::Owner& owner, size_t seed)
{
    return hashOptional(owner.nickname, hashOptional(owner.id, seed));
}

size_t qHash(const OrgAsset& a, size_t seed)
{
    seed = qHashMulti(seed, a.id, a.kind);
    for (const auto& text :
        { a.orgId, a.generationId, a.videoTaskId, a.prompt, a.model, a.resultUrl, a.thumbUrl, a.title, a.createdAt })
        seed = hashOptional(text, seed);
    seed = hashOptional(a.params, seed);
    seed = hashOptional(a.owner, seed);
    return hashOptional(a.canDelete, seed);
}
