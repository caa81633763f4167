/*
 * Pairs the members of each record with JSON keys and exposes the project and shot records to QML
 * as value types. Each struct has a static `jsonFields()` that returns key and member pointer
 * pairs: `Json::optional` goes with `std::optional` members, `Json::required` with plain ones. A
 * reply struct holds a project, a list of projects, a shot or a step's result, and a project in
 * turn holds its shots. QML reads optional members through the `...Value()` getters. A new field
 * of a shot or project therefore needs a member, a `jsonFields()` entry and, to be seen in QML, a
 * property.
 */
#pragma once

// Short-drama projects: the project and shot records, the request bodies and
// replies of the drama endpoints, the values derived from a project's shots,
// and the fixed choices of the new-drama sheet (`DramaCatalog`).

#include "Shared/APIModels/ModelSupport.h"
#include "Shared/Json.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

/// Step status words of a shot's frame, video and voice; compared exactly.
namespace DramaStepStatus {
// `inline` lets many source files include this header and still share one object for each word.
inline const QString rendering = QStringLiteral("rendering");
inline const QString done = QStringLiteral("done");
inline const QString failed = QStringLiteral("failed");
inline const QString pending = QStringLiteral("pending");
} // namespace DramaStepStatus

/// One shot of a project.
struct DramaShot {
    // A gadget has properties but no signals, so a change inside a shot announces itself to
    // nobody; QML sees new values when the shot it holds is replaced. `MEMBER` properties can also
    // be written from QML, on its own copy, while the `READ` ones can't. The macro ends in a
    // private section, which is why `public:` must stand before the members.
    Q_GADGET
    QML_VALUE_TYPE(dramaShot)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString projectId MEMBER projectId)
    Q_PROPERTY(qint64 order MEMBER order)
    Q_PROPERTY(QString sceneDesc MEMBER sceneDesc)
    Q_PROPERTY(QVariant dialogue READ dialogueValue)
    Q_PROPERTY(qint64 durationSec MEMBER durationSec)
    Q_PROPERTY(QVariant frameUrl READ frameUrlValue)
    Q_PROPERTY(QString frameStatus MEMBER frameStatus)
    Q_PROPERTY(QVariant videoUrl READ videoUrlValue)
    Q_PROPERTY(QString videoStatus MEMBER videoStatus)
    Q_PROPERTY(QVariant voiceUrl READ voiceUrlValue)
    Q_PROPERTY(QVariant voiceStatus READ voiceStatusValue)
    Q_PROPERTY(QVariant voiceEngine READ voiceEngineValue)
    Q_PROPERTY(QVariant generationId READ generationIdValue)
    Q_PROPERTY(QVariant videoTaskId READ videoTaskIdValue)
    Q_PROPERTY(QVariant error READ errorValue)
    Q_PROPERTY(QVariant createdAt READ createdAtValue)
    Q_PROPERTY(QVariant updatedAt READ updatedAtValue)
    Q_PROPERTY(bool isRendering READ isRendering)
public:
    QString id;
    QString projectId;
    // Carried along as a number only: the methods of `DramaProject` go by the position in the list
    // and do not read it.
    qint64 order = 0;
    QString sceneDesc;
    // Absent and empty are two different values here, and `operator==` tells them apart.
    std::optional<QString> dialogue;
    qint64 durationSec = 0;
    std::optional<QString> frameUrl;
    // Tested only against the "rendering" and "done" words of `DramaStepStatus`; another word
    // makes the shot neither busy nor finished.
    QString frameStatus;
    std::optional<QString> videoUrl;
    QString videoStatus;
    std::optional<QString> voiceUrl;
    // Optional, unlike the frame and video status, so a shot without a voice status is still
    // complete. Test for presence before reading it.
    std::optional<QString> voiceStatus;
    std::optional<QString> voiceEngine;
    std::optional<QString> generationId;
    std::optional<QString> videoTaskId;
    std::optional<QString> error;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;

    /// The frame, the video or the voice is being rendered.
    [[nodiscard]] bool isRendering() const;

    // The return type is deduced, so the body has to stay in the header: a file that sees only a
    // declaration with `auto` can't call it. Using pointers to members lets one table serve any
    // object of the type.
    static auto jsonFields()
    {
        using S = DramaShot;
        // Each entry must match its member's kind: `dialogue` is a `std::optional` and is listed
        // with `Json::optional`, `durationSec` is plain and listed with `Json::required`. When a
        // member changes from one kind to the other, change its entry with it.
        return std::tuple { Json::required("id", &S::id), Json::required("projectId", &S::projectId),
            Json::required("order", &S::order), Json::required("sceneDesc", &S::sceneDesc),
            Json::optional("dialogue", &S::dialogue), Json::required("durationSec", &S::durationSec),
            Json::optional("frameUrl", &S::frameUrl), Json::required("frameStatus", &S::frameStatus),
            Json::optional("videoUrl", &S::videoUrl), Json::required("videoStatus", &S::videoStatus),
            Json::optional("voiceUrl", &S::voiceUrl), Json::optional("voiceStatus", &S::voiceStatus),
            Json::optional("voiceEngine", &S::voiceEngine), Json::optional("generationId", &S::generationId),
            Json::optional("videoTaskId", &S::videoTaskId), Json::optional("error", &S::error),
            Json::optional("createdAt", &S::createdAt), Json::optional("updatedAt", &S::updatedAt) };
    }

    // Compares member by member, time stamps included: two copies of a shot that differ only in
    // `updatedAt` are not equal.
    bool operator==(const DramaShot&) const = default;

    // QML can't read a `std::optional`, so the property has the type QVariant and this getter
    // converts on each read. The getters below do the same for their members, which keeps the
    // handling of an absent value in one place, `ModelSupport::optionalValue`.
    [[nodiscard]] QVariant dialogueValue() const { return ModelSupport::optionalValue(dialogue); }
    [[nodiscard]] QVariant frameUrlValue() const { return ModelSupport::optionalValue(frameUrl); }
    [[nodiscard]] QVariant videoUrlValue() const { return ModelSupport::optionalValue(videoUrl); }
    [[nodiscard]] QVariant voiceUrlValue() const { return ModelSupport::optionalValue(voiceUrl); }
    [[nodiscard]] QVariant voiceStatusValue() const { return ModelSupport::optionalValue(voiceStatus); }
    [[nodiscard]] QVariant voiceEngineValue() const { return ModelSupport::optionalValue(voiceEngine); }
    [[nodiscard]] QVariant generationIdValue() const { return ModelSupport::optionalValue(generationId); }
    [[nodiscard]] QVariant videoTaskIdValue() const { return ModelSupport::optionalValue(videoTaskId); }
    [[nodiscard]] QVariant errorValue() const { return ModelSupport::optionalValue(error); }
    [[nodiscard]] QVariant createdAtValue() const { return ModelSupport::optionalValue(createdAt); }
    [[nodiscard]] QVariant updatedAtValue() const { return ModelSupport::optionalValue(updatedAt); }
};

/// One drama project with its shots in the service's order.
struct DramaProject {
    // The derived properties, such as `frameDoneCount` and `coverFrameUrl`, are computed at every
    // read and have no change signal. A binding on them is renewed when the whole project value is
    // replaced, not when a shot inside a C++ copy changes.
    Q_GADGET
    QML_VALUE_TYPE(dramaProject)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QVariant synopsis READ synopsisValue)
    Q_PROPERTY(QVariant style READ styleValue)
    Q_PROPERTY(QVariant characterAnchor READ characterAnchorValue)
    Q_PROPERTY(QVariant characterSheetUrl READ characterSheetUrlValue)
    Q_PROPERTY(QString status MEMBER status)
    Q_PROPERTY(QVariant episodeSec READ episodeSecValue)
    Q_PROPERTY(QVariant episodeUrl READ episodeUrlValue)
    Q_PROPERTY(QVariant episodeUrlV2 READ episodeUrlV2Value)
    Q_PROPERTY(QVariant voicePreset READ voicePresetValue)
    Q_PROPERTY(QVariant bgmUrl READ bgmUrlValue)
    Q_PROPERTY(QVariant subtitleOn READ subtitleOnValue)
    Q_PROPERTY(QVariant createdAt READ createdAtValue)
    Q_PROPERTY(QVariant updatedAt READ updatedAtValue)
    Q_PROPERTY(QVariant shots READ shotsValue)
    Q_PROPERTY(bool anyRendering READ anyRendering)
    Q_PROPERTY(QVariant coverFrameUrl READ coverFrameUrlValue)
    Q_PROPERTY(qint64 frameDoneCount READ frameDoneCount)
    Q_PROPERTY(qint64 videoDoneCount READ videoDoneCount)
    Q_PROPERTY(bool allVideoDone READ allVideoDone)
    Q_PROPERTY(QString statusLabel READ statusLabel)
public:
    QString id;
    QString title;
    std::optional<QString> synopsis;
    std::optional<QString> style;
    std::optional<QString> characterAnchor;
    std::optional<QString> characterSheetUrl;
    // Kept as the raw word; `statusLabel()` translates it for display, so compare against this
    // member and not against the label.
    QString status;
    // Absent is possible here, although the create body has a plain number for it.
    std::optional<qint64> episodeSec;
    std::optional<QString> episodeUrl;
    // `replacing()` copies this address unchanged: after a new `episodeUrl` is set, this one still
    // holds what it held before.
    std::optional<QString> episodeUrlV2;
    // A preset id, not a display text; `DramaCatalog::voiceLabel()` turns it into one.
    std::optional<QString> voicePreset;
    std::optional<QString> bgmUrl;
    // Has three states: on, off and not stated. Test `has_value()` first, since `if (subtitleOn)`
    // is also true for a present `false`.
    std::optional<bool> subtitleOn;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;
    // An absent list and an empty one give the same counts of 0, but they are not equal under
    // `operator==`, and only the absent one makes `shotsValue()` return null.
    std::optional<QList<DramaShot>> shots;

    /// The shots, an absent list read as empty.
    [[nodiscard]] QList<DramaShot> shotList() const { return shots.value_or(QList<DramaShot> {}); }
    // Asks `DramaShot::isRendering()` shot by shot and stops at the first yes. One voice still
    // rendering is enough, even when all frames and videos are done.
    [[nodiscard]] bool anyRendering() const;
    /// The `frameUrl` of the first shot that carries one at all (an empty text counts).
    [[nodiscard]] std::optional<QString> coverFrameUrl() const;
    // Goes by `frameStatus` alone: a shot marked "done" counts even when its `frameUrl` is absent,
    // and a shot with an address but another status does not.
    [[nodiscard]] qint64 frameDoneCount() const;
    // Counts by `videoStatus` in the same way as the frames. `allVideoDone()` compares the result
    // with the size of the list, so a single failed video among 6 gives 5 and keeps the project
    // unfinished.
    [[nodiscard]] qint64 videoDoneCount() const;
    /// Shots present, not empty, and every video done.
    [[nodiscard]] bool allVideoDone() const;
    // Hands `status` to the function of the same name in `DramaCatalog`. The namespace must be
    // written out there, because inside the class the plain name finds this member, which takes no
    // argument.
    [[nodiscard]] QString statusLabel() const;
    /// A copy with `status` replaced unless absent, and `episodeUrl` replaced
    /// unless absent or empty.
    [[nodiscard]] DramaProject replacing(
        const std::optional<QString>& newStatus, const std::optional<QString>& newEpisodeUrl) const;

    // Holds the project's own keys only. The keys of the entries in `shots` come from
    // `DramaShot::jsonFields()`, so a new shot field is added there and not here.
    static auto jsonFields()
    {
        using P = DramaProject;
        return std::tuple { Json::required("id", &P::id), Json::required("title", &P::title),
            Json::optional("synopsis", &P::synopsis), Json::optional("style", &P::style),
            Json::optional("characterAnchor", &P::characterAnchor),
            Json::optional("characterSheetUrl", &P::characterSheetUrl), Json::required("status", &P::status),
            Json::optional("episodeSec", &P::episodeSec), Json::optional("episodeUrl", &P::episodeUrl),
            Json::optional("episodeUrlV2", &P::episodeUrlV2), Json::optional("voicePreset", &P::voicePreset),
            Json::optional("bgmUrl", &P::bgmUrl), Json::optional("subtitleOn", &P::subtitleOn),
            Json::optional("createdAt", &P::createdAt), Json::optional("updatedAt", &P::updatedAt),
            Json::optional("shots", &P::shots) };
    }

    // Includes the shots with all their fields and their sequence, so a project whose list was
    // merely reordered is no longer equal, and neither is one where a single shot's status moved
    // on.
    bool operator==(const DramaProject&) const = default;

    [[nodiscard]] QVariant synopsisValue() const { return ModelSupport::optionalValue(synopsis); }
    [[nodiscard]] QVariant styleValue() const { return ModelSupport::optionalValue(style); }
    [[nodiscard]] QVariant characterAnchorValue() const { return ModelSupport::optionalValue(characterAnchor); }
    [[nodiscard]] QVariant characterSheetUrlValue() const { return ModelSupport::optionalValue(characterSheetUrl); }
    [[nodiscard]] QVariant episodeSecValue() const { return ModelSupport::optionalValue(episodeSec); }
    [[nodiscard]] QVariant episodeUrlValue() const { return ModelSupport::optionalValue(episodeUrl); }
    [[nodiscard]] QVariant episodeUrlV2Value() const { return ModelSupport::optionalValue(episodeUrlV2); }
    [[nodiscard]] QVariant voicePresetValue() const { return ModelSupport::optionalValue(voicePreset); }
    [[nodiscard]] QVariant bgmUrlValue() const { return ModelSupport::optionalValue(bgmUrl); }
    [[nodiscard]] QVariant subtitleOnValue() const { return ModelSupport::optionalValue(subtitleOn); }
    [[nodiscard]] QVariant createdAtValue() const { return ModelSupport::optionalValue(createdAt); }
    [[nodiscard]] QVariant updatedAtValue() const { return ModelSupport::optionalValue(updatedAt); }
    /// The shots as a QML array, or null when the reply had none.
    [[nodiscard]] QVariant shotsValue() const;
    // Runs the search through the shots at each read, so it follows the current list and needs no
    // refresh after the shots are exchanged.
    [[nodiscard]] QVariant coverFrameUrlValue() const { return ModelSupport::optionalValue(coverFrameUrl()); }
};

// Request bodies: an absent optional is left out of the JSON.

struct DramaProjectCreateBody {
    // A present but empty text is not the same as an absent one: only the absent one drops its
    // key. Leave the member unset when the user entered nothing and the key should stay out.
    std::optional<QString> synopsis;
    std::optional<QString> title;
    std::optional<QString> style;
    // Not optional, so the key is part of each body. The default 0 is none of the choices in
    // `DramaCatalog::episodeSecOptions()`, which are 5 and 10; set it before sending.
    qint64 episodeSec = 0;
    // Takes the id of a pair from `DramaCatalog::voicePresets()`, for example "narrator", and not
    // the label beside it.
    QString voicePreset;

    static auto jsonFields()
    {
        using B = DramaProjectCreateBody;
        return std::tuple { Json::optional("synopsis", &B::synopsis), Json::optional("title", &B::title),
            Json::optional("style", &B::style), Json::required("episodeSec", &B::episodeSec),
            Json::required("voicePreset", &B::voicePreset) };
    }
};

// A shot as the client writes it. It has no id, order number or status, so the place in the
// `shots` list is the only position it carries.
struct DramaShotInput {
    QString sceneDesc;
    std::optional<QString> dialogue;
    std::optional<qint64> durationSec;

    static auto jsonFields()
    {
        using I = DramaShotInput;
        return std::tuple { Json::required("sceneDesc", &I::sceneDesc), Json::optional("dialogue", &I::dialogue),
            Json::optional("durationSec", &I::durationSec) };
    }
};

// Wraps the list in an object, as the array stands under a key: one shot with just a description
// gives {"shots":[{"sceneDesc":"..."}]}.
struct DramaShotsCreateBody {
    QList<DramaShotInput> shots;

    static auto jsonFields() { return std::tuple { Json::required("shots", &DramaShotsCreateBody::shots) }; }
};

// Every field is optional, so the body names only what is to change: with `order` set to 2 and the
// rest unset it is {"order":2}. To send an empty dialogue, set the member to an empty text;
// leaving it unset drops the key.
struct DramaShotPatchBody {
    std::optional<QString> sceneDesc;
    std::optional<QString> dialogue;
    std::optional<qint64> durationSec;
    std::optional<qint64> order;

    static auto jsonFields()
    {
        using B = DramaShotPatchBody;
        return std::tuple { Json::optional("sceneDesc", &B::sceneDesc), Json::optional("dialogue", &B::dialogue),
            Json::optional("durationSec", &B::durationSec), Json::optional("order", &B::order) };
    }
};

// Both switches are plain bools, so both keys are in the body whatever their value. A
// default-built object gives {"transition":true,"titleCards":true}; switching one off means
// setting it to false, not leaving it out.
struct DramaComposeBody {
    bool transition = true;
    bool titleCards = true;

    static auto jsonFields()
    {
        return std::tuple { Json::required("transition", &DramaComposeBody::transition),
            Json::required("titleCards", &DramaComposeBody::titleCards) };
    }
};

/// The body of a render step: an empty object.
struct DramaEmptyBody {
    // The empty tuple means there are no keys to write, which gives {}.
    static auto jsonFields() { return std::tuple {}; }
};

// Replies (the envelope's `data`).

struct DramaProjectListResponse {
    QList<DramaProject> projects;
    static auto jsonFields() { return std::tuple { Json::required("projects", &DramaProjectListResponse::projects) }; }
};

// One project under the key `project`; its `shots` may still be absent, so use `shotList()` or
// test the member before walking it.
struct DramaProjectDetailResponse {
    DramaProject project;
    static auto jsonFields() { return std::tuple { Json::required("project", &DramaProjectDetailResponse::project) }; }
};

// Both texts are optional on their own: a present object may still carry no engine name.
struct DramaLLMInfo {
    std::optional<QString> engine;
    std::optional<QString> engineLabel;
    static auto jsonFields()
    {
        return std::tuple { Json::optional("engine", &DramaLLMInfo::engine),
            Json::optional("engineLabel", &DramaLLMInfo::engineLabel) };
    }
};

struct DramaCreateResponse {
    DramaProject project;
    // Two levels can be missing: test `llm` first, then the member inside it, before reading a
    // label.
    std::optional<DramaLLMInfo> llm;
    static auto jsonFields()
    {
        return std::tuple { Json::required("project", &DramaCreateResponse::project),
            Json::optional("llm", &DramaCreateResponse::llm) };
    }
};

// The outcome of a step for one shot. No field says whether `url` belongs to a frame, a video or a
// voice; only the caller knows which step it asked for. The result is separate from any
// `DramaShot`, so a shot held elsewhere keeps its old status until it is updated, matched by
// `shotId`.
struct DramaShotStepResult {
    QString shotId;
    qint64 order = 0;
    QString status;
    std::optional<QString> url;
    std::optional<QString> error;
    static auto jsonFields()
    {
        using R = DramaShotStepResult;
        return std::tuple { Json::required("shotId", &R::shotId), Json::required("order", &R::order),
            Json::required("status", &R::status), Json::optional("url", &R::url), Json::optional("error", &R::error) };
    }
};

// `episodeUrl` is a plain text here, so it can be handed to `DramaProject::replacing()`, which
// ignores it when empty. The other values are optional and need a presence test.
struct DramaComposeResult {
    QString episodeUrl;
    std::optional<QString> mode;
    /// The one fractional number of the drama replies.
    std::optional<double> durationSec;
    std::optional<qint64> shotCount;
    std::optional<qint64> version;
    static auto jsonFields()
    {
        using R = DramaComposeResult;
        return std::tuple { Json::required("episodeUrl", &R::episodeUrl), Json::optional("mode", &R::mode),
            Json::optional("durationSec", &R::durationSec), Json::optional("shotCount", &R::shotCount),
            Json::optional("version", &R::version) };
    }
};

// Carries the shot alone, without its project. Counts such as `videoDoneCount()` change only after
// this shot has taken its place in the project's list.
struct DramaShotResponse {
    DramaShot shot;
    static auto jsonFields() { return std::tuple { Json::required("shot", &DramaShotResponse::shot) }; }
};

// `deleted` starts as false, so a default-built result doesn't report a deletion.
struct DramaDeleteResult {
    bool deleted = false;
    QString id;
    static auto jsonFields()
    {
        return std::tuple { Json::required("deleted", &DramaDeleteResult::deleted),
            Json::required("id", &DramaDeleteResult::id) };
    }
};

/// Fixed choices of the new-drama sheet and the label of a project status.
namespace DramaCatalog {
/// Art styles; the text itself is sent as `style`.
[[nodiscard]] const QStringList& styles();
/// (id, label) pairs of the narration voices; the id is sent as `voicePreset`.
[[nodiscard]] const QList<QPair<QString, QString>>& voicePresets();
/// Seconds per shot, sent as `episodeSec`.
[[nodiscard]] const QList<qint64>& episodeSecOptions();
/// "草稿", "分镜就绪", "拍摄中", "已完成"; any other word is its own label.
[[nodiscard]] QString statusLabel(const QString& status);
/// The label of a voice preset id; "旁白" for an id no preset has.
[[nodiscard]] QString voiceLabel(const QString& presetId);
} // namespace DramaCatalog
