/*
 * Describes gallery and prompt replies as value types that serve both as JSON records and as Qt
 * gadgets. Each struct pairs its JSON keys with member pointers in jsonFields() and exposes the
 * same members to Qt's property system. Plain members are bound directly and can be written, while
 * optionals and lists of structs go through read-only getters that return QVariant or
 * QVariantList. Works and cards are the elements of the page and feed replies, so they are
 * declared before them. A new field needs a member, a property and a JSON entry.
 */
#pragma once

// Public gallery works and the prompt library.

#include "Shared/APIModels/ModelSupport.h"
#include "Shared/Json.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

/// One published work. A like updates `likeCount` and `likedByMe` in place.
struct GalleryWork {
    // Q_GADGET gives the struct a meta-object without QObject, so its properties have no change
    // signals; code that edits a held work must announce the change itself. The macro also leaves
    // access private, which is why `public:` has to follow the property list.
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QVariant num READ numValue)
    Q_PROPERTY(QVariant title READ titleValue)
    Q_PROPERTY(QString prompt MEMBER prompt)
    Q_PROPERTY(QString model MEMBER model)
    Q_PROPERTY(QString size MEMBER size)
    Q_PROPERTY(QStringList images MEMBER images)
    Q_PROPERTY(QVariant thumb READ thumbValue)
    Q_PROPERTY(QVariant demo READ demoValue)
    Q_PROPERTY(QVariant author READ authorValue)
    Q_PROPERTY(QVariant authorAvatar READ authorAvatarValue)
    Q_PROPERTY(QVariant createdAt READ createdAtValue)
    Q_PROPERTY(QVariant authorPath READ authorPathValue)
    Q_PROPERTY(qint64 likeCount MEMBER likeCount)
    Q_PROPERTY(bool likedByMe MEMBER likedByMe)
    Q_PROPERTY(double aspectRatio READ aspectRatio)
public:
    QString id;
    std::optional<qint64> num;
    std::optional<QString> title;
    QString prompt;
    QString model;
    // Width and height joined by 'x'; "1024x1536" gives an aspectRatio() of about 0.67.
    QString size;
    QStringList images;
    std::optional<QString> thumb;
    std::optional<bool> demo;
    std::optional<QString> author;
    std::optional<QString> authorAvatar;
    std::optional<QString> createdAt;
    std::optional<QString> authorPath;
    qint64 likeCount = 0;
    bool likedByMe = false;

    /// Width over height of `size`; 1 when unreadable.
    [[nodiscard]] double aspectRatio() const;

    // Keys are bound to members by pointer, so renaming a member leaves the JSON key as it is. The
    // images, the like count and the liked flag carry fallbacks equal to the members' own initial
    // values; the zero is written as qint64(0) to match the type of `likeCount`.
    static auto jsonFields()
    {
        using W = GalleryWork;
        return std::tuple { Json::required("id", &W::id), Json::optional("num", &W::num),
            Json::optional("title", &W::title), Json::required("prompt", &W::prompt),
            Json::required("model", &W::model), Json::required("size", &W::size),
            Json::defaulted("images", &W::images, QStringList {}), Json::optional("thumb", &W::thumb),
            Json::optional("demo", &W::demo), Json::optional("author", &W::author),
            Json::optional("authorAvatar", &W::authorAvatar), Json::optional("createdAt", &W::createdAt),
            Json::optional("authorPath", &W::authorPath), Json::defaulted("likeCount", &W::likeCount, qint64(0)),
            Json::defaulted("likedByMe", &W::likedByMe, false) };
    }

    // Compares every member, not just `id`: two copies of one work with 4 and 5 likes are unequal.
    // Use `id` to find a work.
    bool operator==(const GalleryWork&) const = default;

    // These getters back the READ properties: Qt's property system has no built-in view of
    // std::optional, so the value is handed over as a QVariant. Having no WRITE, those properties
    // can be changed only through the C++ members.
    [[nodiscard]] QVariant numValue() const { return ModelSupport::optionalValue(num); }
    [[nodiscard]] QVariant titleValue() const { return ModelSupport::optionalValue(title); }
    [[nodiscard]] QVariant thumbValue() const { return ModelSupport::optionalValue(thumb); }
    [[nodiscard]] QVariant demoValue() const { return ModelSupport::optionalValue(demo); }
    [[nodiscard]] QVariant authorValue() const { return ModelSupport::optionalValue(author); }
    [[nodiscard]] QVariant authorAvatarValue() const { return ModelSupport::optionalValue(authorAvatar); }
    [[nodiscard]] QVariant createdAtValue() const { return ModelSupport::optionalValue(createdAt); }
    [[nodiscard]] QVariant authorPathValue() const { return ModelSupport::optionalValue(authorPath); }
};

/// One page of the public gallery.
struct GalleryResponse {
    Q_GADGET
    Q_PROPERTY(qint64 total MEMBER total)
    Q_PROPERTY(qint64 page MEMBER page)
    Q_PROPERTY(qint64 pageSize MEMBER pageSize)
    Q_PROPERTY(bool hasMore MEMBER hasMore)
    Q_PROPERTY(QVariantList works READ worksValue)
public:
    // The zeros only cover a default-constructed page; jsonFields() declares all four paging
    // values as required, with no fallback.
    qint64 total = 0;
    qint64 page = 0;
    qint64 pageSize = 0;
    bool hasMore = false;
    QList<GalleryWork> works;

    static auto jsonFields()
    {
        using R = GalleryResponse;
        return std::tuple { Json::required("total", &R::total), Json::required("page", &R::page),
            Json::required("pageSize", &R::pageSize), Json::required("hasMore", &R::hasMore),
            Json::required("works", &R::works) };
    }

    bool operator==(const GalleryResponse&) const = default;

    [[nodiscard]] QVariantList worksValue() const { return ModelSupport::listValue(works); }
};

/// The personalised feed.
struct GalleryForYouResponse {
    Q_GADGET
    Q_PROPERTY(QString mode MEMBER mode)
    Q_PROPERTY(QVariant profileSummary READ profileSummaryValue)
    Q_PROPERTY(QVariant profileHint READ profileHintValue)
    Q_PROPERTY(QVariantList works READ worksValue)
public:
    QString mode;
    std::optional<QString> profileSummary;
    std::optional<QString> profileHint;
    QList<GalleryWork> works;

    // Unlike GalleryResponse this has no total, page or hasMore, so the feed gives a caller
    // nothing to page by.
    static auto jsonFields()
    {
        using R = GalleryForYouResponse;
        return std::tuple { Json::required("mode", &R::mode), Json::optional("profileSummary", &R::profileSummary),
            Json::optional("profileHint", &R::profileHint), Json::required("works", &R::works) };
    }

    bool operator==(const GalleryForYouResponse&) const = default;

    [[nodiscard]] QVariant profileSummaryValue() const { return ModelSupport::optionalValue(profileSummary); }
    [[nodiscard]] QVariant profileHintValue() const { return ModelSupport::optionalValue(profileHint); }
    [[nodiscard]] QVariantList worksValue() const { return ModelSupport::listValue(works); }
};

/// The state of a work after a like toggle.
struct GalleryLikeResult {
    Q_GADGET
    Q_PROPERTY(bool liked MEMBER liked)
    Q_PROPERTY(qint64 likeCount MEMBER likeCount)
public:
    // Corresponds to `GalleryWork::likedByMe` under a shorter name, while `likeCount` is spelled
    // the same in both types.
    bool liked = false;
    qint64 likeCount = 0;

    static auto jsonFields()
    {
        return std::tuple { Json::required("liked", &GalleryLikeResult::liked),
            Json::required("likeCount", &GalleryLikeResult::likeCount) };
    }

    bool operator==(const GalleryLikeResult&) const = default;
};

/// One card of the prompt library.
struct PromptCard {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QVariant title READ titleValue)
    Q_PROPERTY(QString prompt MEMBER prompt)
    Q_PROPERTY(QVariant engine READ engineValue)
    Q_PROPERTY(QString model MEMBER model)
    Q_PROPERTY(QString size MEMBER size)
    Q_PROPERTY(QVariant ratio READ ratioValue)
    Q_PROPERTY(QVariant thumb READ thumbValue)
    Q_PROPERTY(QVariant demo READ demoValue)
    Q_PROPERTY(QVariant author READ authorValue)
    Q_PROPERTY(QVariant createdAt READ createdAtValue)
    Q_PROPERTY(double aspectRatio READ aspectRatio)
    Q_PROPERTY(QString displayTitle READ displayTitle)
public:
    QString id;
    // May be absent or present but empty; displayTitle() treats both alike and falls back to the
    // prompt. A non-empty title is returned as it is, untrimmed.
    std::optional<QString> title;
    QString prompt;
    std::optional<QString> engine;
    QString model;
    QString size;
    /// Shown as sent; the layout ratio comes from `size`.
    std::optional<QString> ratio;
    std::optional<QString> thumb;
    std::optional<bool> demo;
    std::optional<QString> author;
    std::optional<QString> createdAt;

    /// Width over height of `size`; 1 when unreadable.
    [[nodiscard]] double aspectRatio() const;
    /// The title, or else the first 24 characters of the trimmed prompt.
    [[nodiscard]] QString displayTitle() const;

    // No key here has a fallback: a member is either required or an optional. `aspectRatio` and
    // `displayTitle` are left out because they are worked out from `size`, `title` and `prompt` on
    // each call.
    static auto jsonFields()
    {
        using C = PromptCard;
        return std::tuple { Json::required("id", &C::id), Json::optional("title", &C::title),
            Json::required("prompt", &C::prompt), Json::optional("engine", &C::engine),
            Json::required("model", &C::model), Json::required("size", &C::size), Json::optional("ratio", &C::ratio),
            Json::optional("thumb", &C::thumb), Json::optional("demo", &C::demo), Json::optional("author", &C::author),
            Json::optional("createdAt", &C::createdAt) };
    }

    // Two cards can show the same title and still be unequal, since the full prompt is compared,
    // not its first 24 characters.
    bool operator==(const PromptCard&) const = default;

    [[nodiscard]] QVariant titleValue() const { return ModelSupport::optionalValue(title); }
    [[nodiscard]] QVariant engineValue() const { return ModelSupport::optionalValue(engine); }
    [[nodiscard]] QVariant ratioValue() const { return ModelSupport::optionalValue(ratio); }
    [[nodiscard]] QVariant thumbValue() const { return ModelSupport::optionalValue(thumb); }
    [[nodiscard]] QVariant demoValue() const { return ModelSupport::optionalValue(demo); }
    [[nodiscard]] QVariant authorValue() const { return ModelSupport::optionalValue(author); }
    [[nodiscard]] QVariant createdAtValue() const { return ModelSupport::optionalValue(createdAt); }
};

// One page of the prompt library, shaped like GalleryResponse but with cards under the key
// "prompts".
struct PromptLibraryResponse {
    Q_GADGET
    Q_PROPERTY(qint64 total MEMBER total)
    Q_PROPERTY(qint64 page MEMBER page)
    Q_PROPERTY(qint64 pageSize MEMBER pageSize)
    Q_PROPERTY(bool hasMore MEMBER hasMore)
    Q_PROPERTY(QVariantList prompts READ promptsValue)
public:
    qint64 total = 0;
    qint64 page = 0;
    qint64 pageSize = 0;
    bool hasMore = false;
    QList<PromptCard> prompts;

    static auto jsonFields()
    {
        using R = PromptLibraryResponse;
        return std::tuple { Json::required("total", &R::total), Json::required("page", &R::page),
            Json::required("pageSize", &R::pageSize), Json::required("hasMore", &R::hasMore),
            Json::required("prompts", &R::prompts) };
    }

    bool operator==(const PromptLibraryResponse&) const = default;

    [[nodiscard]] QVariantList promptsValue() const { return ModelSupport::listValue(prompts); }
};
