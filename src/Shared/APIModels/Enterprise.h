#pragma once

// The organisation's shared asset space as the service sends it: one asset,
// a page of the list, the recipe of the use call and the body of the share
// call.

#include "Shared/APIModels/Fold.h" // EmptyBody, the use call's body
#include "Shared/Json.h"

#include <QList>
#include <QString>

#include <optional>
#include <tuple>

/// Generation parameters of the work an asset came from: the first four
/// belong to images, the others to videos.
struct OrgAssetParams {
    std::optional<QString> size;
    std::optional<qint64> n;
    std::optional<QString> negativePrompt;
    std::optional<qint64> duration;
    std::optional<QString> ratio;
    std::optional<QString> resolution;
    std::optional<QString> mode;
    std::optional<QString> firstFrameUrl;

    static auto jsonFields()
    {
        using P = OrgAssetParams;
        return std::tuple { Json::optional("size", &P::size), Json::optional("n", &P::n),
            Json::optional("negativePrompt", &P::negativePrompt), Json::optional("duration", &P::duration),
            Json::optional("ratio", &P::ratio), Json::optional("resolution", &P::resolution),
            Json::optional("mode", &P::mode), Json::optional("firstFrameUrl", &P::firstFrameUrl) };
    }
    bool operator==(const OrgAssetParams&) const = default;
};

/// One asset of the shared space. Equal only when every field is.
struct OrgAsset {
    /// The member who shared it.
    struct Owner {
        std::optional<QString> id;
        std::optional<QString> nickname;
        static auto jsonFields()
        {
            return std::tuple { Json::optional("id", &Owner::id), Json::optional("nickname", &Owner::nickname) };
        }
        bool operator==(const Owner&) const = default;
    };

    QString id;
    std::optional<QString> orgId;
    /// "image" or "video"; other words are kept as they came.
    QString kind;
    std::optional<QString> generationId;
    std::optional<QString> videoTaskId;
    std::optional<QString> prompt;
    std::optional<QString> model;
    std::optional<OrgAssetParams> params;
    std::optional<QString> resultUrl;
    std::optional<QString> thumbUrl;
    std::optional<QString> title;
    std::optional<Owner> owner;
    std::optional<bool> canDelete;
    std::optional<QString> createdAt;

    static auto jsonFields()
    {
        using A = OrgAsset;
        return std::tuple { Json::required("id", &A::id), Json::optional("orgId", &A::orgId),
            Json::required("kind", &A::kind), Json::optional("generationId", &A::generationId),
            Json::optional("videoTaskId", &A::videoTaskId), Json::optional("prompt", &A::prompt),
            Json::optional("model", &A::model), Json::optional("params", &A::params),
            Json::optional("resultUrl", &A::resultUrl), Json::optional("thumbUrl", &A::thumbUrl),
            Json::optional("title", &A::title), Json::optional("owner", &A::owner),
            Json::optional("canDelete", &A::canDelete), Json::optional("createdAt", &A::createdAt) };
    }
    bool operator==(const OrgAsset&) const = default;

    /// Only exactly "video" is a video; any other kind is shown as an image.
    [[nodiscard]] bool isVideo() const { return kind == QLatin1String("video"); }
    /// The title when not empty, else the prompt when not empty, else a name of the kind.
    [[nodiscard]] QString displayTitle() const;
    /// The sharer's nickname, or "已退出成员" when the owner or the nickname is missing.
    [[nodiscard]] QString ownerName() const;
};

size_t qHash(const OrgAssetParams& params, size_t seed = 0);
size_t qHash(const OrgAsset::Owner& owner, size_t seed = 0);
size_t qHash(const OrgAsset& asset, size_t seed = 0);

/// One page of the list call.
struct OrgAssetListResponse {
    QList<OrgAsset> items;
    qint64 total = 0;
    std::optional<qint64> page;
    std::optional<qint64> pageSize;
    std::optional<QString> myRole;

    static auto jsonFields()
    {
        using R = OrgAssetListResponse;
        return std::tuple { Json::required("items", &R::items), Json::required("total", &R::total),
            Json::optional("page", &R::page), Json::optional("pageSize", &R::pageSize),
            Json::optional("myRole", &R::myRole) };
    }
    bool operator==(const OrgAssetListResponse&) const = default;
};

/// The recipe of the use call: what the creation pages are filled with.
struct OrgAssetUseResponse {
    std::optional<QString> id;
    /// Decides which creation page receives the recipe.
    QString kind;
    std::optional<QString> prompt;
    std::optional<QString> model;
    std::optional<OrgAssetParams> params;
    std::optional<QString> title;
    std::optional<QString> resultUrl;
    std::optional<QString> sourceId;

    static auto jsonFields()
    {
        using R = OrgAssetUseResponse;
        return std::tuple { Json::optional("id", &R::id), Json::required("kind", &R::kind),
            Json::optional("prompt", &R::prompt), Json::optional("model", &R::model),
            Json::optional("params", &R::params), Json::optional("title", &R::title),
            Json::optional("resultUrl", &R::resultUrl), Json::optional("sourceId", &R::sourceId) };
    }
    bool operator==(const OrgAssetUseResponse&) const = default;
};

/// Body of the share call. Absent fields are left out: sharing one work sends
/// exactly one id key.
struct OrgAssetShareBody {
    std::optional<QString> generationId;
    std::optional<QString> videoTaskId;
    std::optional<QString> title;

    static auto jsonFields()
    {
        using B = OrgAssetShareBody;
        return std::tuple { Json::optional("generationId", &B::generationId),
            Json::optional("videoTaskId", &B::videoTaskId), Json::optional("title", &B::title) };
    }
    bool operator==(const OrgAssetShareBody&) const = default;
};
