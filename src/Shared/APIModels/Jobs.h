/*
 * Models image and video jobs as JSON-bound Qt gadgets and decides which of them are still
 * running. A submit reply carries an id and a status; the job itself is a Generation or VideoTask,
 * and the list replies hold many of them. Jobs keep the status as the word received, and
 * statusKind() parses it on each call, so replacing the word changes isActive() at once with
 * nothing to refresh. The two job types share the parser but not the rule: images also count
 * "rendering" as active. Optionals and job lists reach the property system through getters.
 */
#pragma once

// Image and video jobs as the service reports them, with their submit and
// list replies.

#include "Shared/APIModels/ModelSupport.h"
#include "Shared/Json.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

/// A job's status word as the service sends it. Words are compared exactly
/// and case-sensitively; any other word is `Other` and counts as terminal.
enum class JobStatus {
    // Adding a status means a row in the word table, a case in statusText() and a decision in both
    // active rules; one missing from the rules counts as terminal.
    Queued,
    Rendering,
    Processing,
    Succeeded,
    Failed,
    // What parse() returns when no word matches, an empty status included.
    Other,
};

/// The one rule of which statuses are still running (polled, counted as
/// active) and which are final, for image and video jobs.
namespace JobStatuses {
// Looks the word up in a fixed table: "queued" gives Queued, while "Queued" and " queued" give
// Other.
[[nodiscard]] JobStatus parse(QStringView word);
/// The word the service uses for `status`; empty for `Other`.
[[nodiscard]] QString word(JobStatus status);
/// Image jobs: "queued", "rendering" and "processing" are active.
[[nodiscard]] constexpr bool isActive(JobStatus status)
{
    // Listing the active statuses, rather than the final ones, means an unknown word ends polling
    // instead of keeping it going for ever.
    return status == JobStatus::Queued || status == JobStatus::Rendering || status == JobStatus::Processing;
}
// The opposite of the image rule only. For a video with status "rendering" it gives false, and so
// does isVideoActive(), so test videos with isVideoActive().
[[nodiscard]] constexpr bool isTerminal(JobStatus status)
{
    return !isActive(status);
}
/// Video jobs know no "rendering": only "queued" and "processing" are active.
[[nodiscard]] constexpr bool isVideoActive(JobStatus status)
{
    // A video job marked "rendering" therefore counts as final, though the word parses to
    // `Rendering`.
    return status == JobStatus::Queued || status == JobStatus::Processing;
}
} // namespace JobStatuses

/// One image job. Stores replace it with each polled copy and change single
/// fields of a held job, so every member stays writable.
struct Generation {
    // MEMBER properties can be written through the meta-object, while the optionals have READ only
    // and are changed in C++. A gadget has no signals, so a store that edits a held job has to
    // report the change itself. Q_GADGET leaves access private, hence the `public:` after the
    // properties.
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString status MEMBER status)
    Q_PROPERTY(QVariant provider READ providerValue)
    Q_PROPERTY(QString model MEMBER model)
    Q_PROPERTY(QString prompt MEMBER prompt)
    Q_PROPERTY(QVariant negativePrompt READ negativePromptValue)
    Q_PROPERTY(QString size MEMBER size)
    Q_PROPERTY(QVariant mode READ modeValue)
    Q_PROPERTY(qint64 n MEMBER n)
    Q_PROPERTY(QVariant demo READ demoValue)
    Q_PROPERTY(QVariant isPublic READ isPublicValue)
    Q_PROPERTY(QVariant watermarkOff READ watermarkOffValue)
    Q_PROPERTY(QStringList images MEMBER images)
    Q_PROPERTY(QVariant thumbUrl READ thumbUrlValue)
    Q_PROPERTY(QVariant creditsCost READ creditsCostValue)
    Q_PROPERTY(QVariant error READ errorValue)
    Q_PROPERTY(QVariant moderated READ moderatedValue)
    Q_PROPERTY(QVariant createdAt READ createdAtValue)
    Q_PROPERTY(QVariant updatedAt READ updatedAtValue)
    Q_PROPERTY(QString statusText READ statusText)
    Q_PROPERTY(double aspectRatio READ aspectRatio)
public:
    QString id;
    // Stays a string so that an unrecognised word survives for statusText(). A default-constructed
    // job has an empty one, which parses to `Other` and is not active.
    QString status;
    std::optional<QString> provider;
    QString model;
    QString prompt;
    std::optional<QString> negativePrompt;
    QString size;
    std::optional<QString> mode;
    qint64 n = 0;
    // Optional flags have three states: absent, false and true. Test the value, not just its
    // presence: an optional holding false is itself true in a condition.
    std::optional<bool> demo;
    std::optional<bool> isPublic;
    std::optional<bool> watermarkOff;
    // Declared required, unlike `GalleryWork::images`, which has an empty list as fallback.
    QStringList images;
    std::optional<QString> thumbUrl;
    std::optional<qint64> creditsCost;
    std::optional<QString> error;
    std::optional<bool> moderated;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;

    [[nodiscard]] JobStatus statusKind() const { return JobStatuses::parse(status); }
    /// Still running: the store polls it (see `JobStatuses::isActive`).
    [[nodiscard]] bool isActive() const { return JobStatuses::isActive(statusKind()); }
    /// The status word shown to the user; unknown words show as sent.
    [[nodiscard]] QString statusText() const;
    /// Width over height of `size` ("1536x1024" gives 1.5); 1 when unreadable.
    [[nodiscard]] double aspectRatio() const;

    // Lists stored members only; `statusText` and `aspectRatio` are derived and have no key. Keys
    // are separate strings, so a member can be renamed without changing the JSON, but a key has to
    // match what the service sends.
    static auto jsonFields()
    {
        using G = Generation;
        return std::tuple { Json::required("id", &G::id), Json::required("status", &G::status),
            Json::optional("provider", &G::provider), Json::required("model", &G::model),
            Json::required("prompt", &G::prompt), Json::optional("negativePrompt", &G::negativePrompt),
            Json::required("size", &G::size), Json::optional("mode", &G::mode), Json::required("n", &G::n),
            Json::optional("demo", &G::demo), Json::optional("isPublic", &G::isPublic),
            Json::optional("watermarkOff", &G::watermarkOff), Json::required("images", &G::images),
            Json::optional("thumbUrl", &G::thumbUrl), Json::optional("creditsCost", &G::creditsCost),
            Json::optional("error", &G::error), Json::optional("moderated", &G::moderated),
            Json::optional("createdAt", &G::createdAt), Json::optional("updatedAt", &G::updatedAt) };
    }

    // Compares every field, `updatedAt` included, so a polled copy that differs only in that
    // timestamp is unequal to the held one.
    bool operator==(const Generation&) const = default;

    // Each getter wraps one optional for its READ property. A new optional needs the same set:
    // member, property, getter and a jsonFields() entry.
    [[nodiscard]] QVariant providerValue() const { return ModelSupport::optionalValue(provider); }
    [[nodiscard]] QVariant negativePromptValue() const { return ModelSupport::optionalValue(negativePrompt); }
    [[nodiscard]] QVariant modeValue() const { return ModelSupport::optionalValue(mode); }
    [[nodiscard]] QVariant demoValue() const { return ModelSupport::optionalValue(demo); }
    [[nodiscard]] QVariant isPublicValue() const { return ModelSupport::optionalValue(isPublic); }
    [[nodiscard]] QVariant watermarkOffValue() const { return ModelSupport::optionalValue(watermarkOff); }
    [[nodiscard]] QVariant thumbUrlValue() const { return ModelSupport::optionalValue(thumbUrl); }
    [[nodiscard]] QVariant creditsCostValue() const { return ModelSupport::optionalValue(creditsCost); }
    [[nodiscard]] QVariant errorValue() const { return ModelSupport::optionalValue(error); }
    [[nodiscard]] QVariant moderatedValue() const { return ModelSupport::optionalValue(moderated); }
    [[nodiscard]] QVariant createdAtValue() const { return ModelSupport::optionalValue(createdAt); }
    [[nodiscard]] QVariant updatedAtValue() const { return ModelSupport::optionalValue(updatedAt); }
};

/// One video job; writable for the same reasons as `Generation`.
struct VideoTask {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString status MEMBER status)
    Q_PROPERTY(QVariant provider READ providerValue)
    Q_PROPERTY(QString model MEMBER model)
    Q_PROPERTY(QString prompt MEMBER prompt)
    Q_PROPERTY(QVariant mode READ modeValue)
    Q_PROPERTY(QVariant firstFrameUrl READ firstFrameUrlValue)
    Q_PROPERTY(QVariant lastFrameUrl READ lastFrameUrlValue)
    Q_PROPERTY(qint64 duration MEMBER duration)
    Q_PROPERTY(QString ratio MEMBER ratio)
    Q_PROPERTY(QString resolution MEMBER resolution)
    Q_PROPERTY(QVariant videoUrl READ videoUrlValue)
    Q_PROPERTY(QVariant thumbUrl READ thumbUrlValue)
    Q_PROPERTY(QVariant creditsCost READ creditsCostValue)
    Q_PROPERTY(QVariant error READ errorValue)
    Q_PROPERTY(QVariant demo READ demoValue)
    Q_PROPERTY(QVariant isPublic READ isPublicValue)
    Q_PROPERTY(QVariant createdAt READ createdAtValue)
    Q_PROPERTY(QVariant updatedAt READ updatedAtValue)
    Q_PROPERTY(double aspectRatio READ aspectRatio)
public:
    QString id;
    QString status;
    std::optional<QString> provider;
    QString model;
    QString prompt;
    std::optional<QString> mode;
    std::optional<QString> firstFrameUrl;
    std::optional<QString> lastFrameUrl;
    qint64 duration = 0;
    // Proportions as text with a colon, not pixel dimensions; `resolution` plays no part in
    // aspectRatio().
    QString ratio;
    QString resolution;
    std::optional<QString> videoUrl;
    std::optional<QString> thumbUrl;
    std::optional<qint64> creditsCost;
    std::optional<QString> error;
    std::optional<bool> demo;
    std::optional<bool> isPublic;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;

    // Shares the image parser, so "rendering" still yields `Rendering` here; only isActive() below
    // applies the video rule.
    [[nodiscard]] JobStatus statusKind() const { return JobStatuses::parse(status); }
    /// Still running: the store polls it (see `JobStatuses::isVideoActive`).
    [[nodiscard]] bool isActive() const { return JobStatuses::isVideoActive(statusKind()); }
    /// Width over height of `ratio` ("9:16" gives 0.5625); 16/9 when unreadable.
    [[nodiscard]] double aspectRatio() const;

    // `duration`, `ratio` and `resolution` are required here, in place of the `size`, `n` and
    // `images` that a Generation requires.
    static auto jsonFields()
    {
        using V = VideoTask;
        return std::tuple { Json::required("id", &V::id), Json::required("status", &V::status),
            Json::optional("provider", &V::provider), Json::required("model", &V::model),
            Json::required("prompt", &V::prompt), Json::optional("mode", &V::mode),
            Json::optional("firstFrameUrl", &V::firstFrameUrl), Json::optional("lastFrameUrl", &V::lastFrameUrl),
            Json::required("duration", &V::duration), Json::required("ratio", &V::ratio),
            Json::required("resolution", &V::resolution), Json::optional("videoUrl", &V::videoUrl),
            Json::optional("thumbUrl", &V::thumbUrl), Json::optional("creditsCost", &V::creditsCost),
            Json::optional("error", &V::error), Json::optional("demo", &V::demo),
            Json::optional("isPublic", &V::isPublic), Json::optional("createdAt", &V::createdAt),
            Json::optional("updatedAt", &V::updatedAt) };
    }

    bool operator==(const VideoTask&) const = default;

    [[nodiscard]] QVariant providerValue() const { return ModelSupport::optionalValue(provider); }
    [[nodiscard]] QVariant modeValue() const { return ModelSupport::optionalValue(mode); }
    [[nodiscard]] QVariant firstFrameUrlValue() const { return ModelSupport::optionalValue(firstFrameUrl); }
    [[nodiscard]] QVariant lastFrameUrlValue() const { return ModelSupport::optionalValue(lastFrameUrl); }
    [[nodiscard]] QVariant videoUrlValue() const { return ModelSupport::optionalValue(videoUrl); }
    [[nodiscard]] QVariant thumbUrlValue() const { return ModelSupport::optionalValue(thumbUrl); }
    [[nodiscard]] QVariant creditsCostValue() const { return ModelSupport::optionalValue(creditsCost); }
    [[nodiscard]] QVariant errorValue() const { return ModelSupport::optionalValue(error); }
    [[nodiscard]] QVariant demoValue() const { return ModelSupport::optionalValue(demo); }
    [[nodiscard]] QVariant isPublicValue() const { return ModelSupport::optionalValue(isPublic); }
    [[nodiscard]] QVariant createdAtValue() const { return ModelSupport::optionalValue(createdAt); }
    [[nodiscard]] QVariant updatedAtValue() const { return ModelSupport::optionalValue(updatedAt); }
};

/// The reply to an image submit.
struct SubmitResult {
    Q_GADGET
    Q_PROPERTY(QString generationId MEMBER generationId)
    Q_PROPERTY(QString status MEMBER status)
    Q_PROPERTY(qint64 creditsFrozen MEMBER creditsFrozen)
    Q_PROPERTY(bool demo MEMBER demo)
    Q_PROPERTY(QVariant identityAnchor READ identityAnchorValue)
public:
    // The key is "generationId" here, whereas a Generation carries its own under "id".
    QString generationId;
    // A raw word as in Generation, but this type has no statusKind(); pass it to
    // JobStatuses::parse() to classify it.
    QString status;
    qint64 creditsFrozen = 0;
    // A plain, required bool, whereas the job types keep `demo` as an optional that may be unset.
    bool demo = false;
    std::optional<QString> identityAnchor;

    static auto jsonFields()
    {
        using S = SubmitResult;
        return std::tuple { Json::required("generationId", &S::generationId), Json::required("status", &S::status),
            Json::required("creditsFrozen", &S::creditsFrozen), Json::required("demo", &S::demo),
            Json::optional("identityAnchor", &S::identityAnchor) };
    }

    bool operator==(const SubmitResult&) const = default;

    [[nodiscard]] QVariant identityAnchorValue() const { return ModelSupport::optionalValue(identityAnchor); }
};

/// The reply to a video submit.
struct VideoSubmitResult {
    Q_GADGET
    Q_PROPERTY(QString videoTaskId MEMBER videoTaskId)
    Q_PROPERTY(QString status MEMBER status)
    Q_PROPERTY(qint64 creditsFrozen MEMBER creditsFrozen)
    Q_PROPERTY(bool demo MEMBER demo)
    Q_PROPERTY(QVariant degradeNote READ degradeNoteValue)
public:
    // The counterpart of `SubmitResult::generationId` under a different key, so one type cannot
    // stand for both replies.
    QString videoTaskId;
    // After parsing, classify it with isVideoActive(), not with JobStatuses::isActive(), which
    // would count "rendering" as running.
    QString status;
    qint64 creditsFrozen = 0;
    bool demo = false;
    // Text that only the video reply has; the image reply has `identityAnchor` instead.
    std::optional<QString> degradeNote;

    static auto jsonFields()
    {
        using S = VideoSubmitResult;
        return std::tuple { Json::required("videoTaskId", &S::videoTaskId), Json::required("status", &S::status),
            Json::required("creditsFrozen", &S::creditsFrozen), Json::required("demo", &S::demo),
            Json::optional("degradeNote", &S::degradeNote) };
    }

    bool operator==(const VideoSubmitResult&) const = default;

    [[nodiscard]] QVariant degradeNoteValue() const { return ModelSupport::optionalValue(degradeNote); }
};

// A list of image jobs with a total. `total` comes from its own key and is neither derived from
// nor checked against the length of `generations`.
struct GenerationListResponse {
    Q_GADGET
    Q_PROPERTY(qint64 total MEMBER total)
    Q_PROPERTY(QVariantList generations READ generationsValue)
public:
    qint64 total = 0;
    QList<Generation> generations;

    static auto jsonFields()
    {
        return std::tuple { Json::required("total", &GenerationListResponse::total),
            Json::required("generations", &GenerationListResponse::generations) };
    }

    bool operator==(const GenerationListResponse&) const = default;

    [[nodiscard]] QVariantList generationsValue() const { return ModelSupport::listValue(generations); }
};

// The video counterpart of GenerationListResponse, with the jobs under "videoTasks".
struct VideoListResponse {
    Q_GADGET
    Q_PROPERTY(qint64 total MEMBER total)
    Q_PROPERTY(QVariantList videoTasks READ videoTasksValue)
public:
    qint64 total = 0;
    QList<VideoTask> videoTasks;

    // Both keys are declared required, so an absent list is not the same as an empty one.
    static auto jsonFields()
    {
        return std::tuple { Json::required("total", &VideoListResponse::total),
            Json::required("videoTasks", &VideoListResponse::videoTasks) };
    }

    bool operator==(const VideoListResponse&) const = default;

    // Built on request, so a list obtained earlier does not follow later changes to `videoTasks`.
    [[nodiscard]] QVariantList videoTasksValue() const { return ModelSupport::listValue(videoTasks); }
};
