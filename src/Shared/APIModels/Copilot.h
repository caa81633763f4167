#pragma once

// The assistant's records: chat messages, the structured actions of a reply
// and their flat wire form, conversation rows, stream events, and the
// conversations kept on this machine.

#include "Shared/Json.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

/// A recorded voice clip attached to a message.
struct NRVoiceAttachment {
    QString fileName;
    double duration = 0;

    static auto jsonFields()
    {
        using V = NRVoiceAttachment;
        return std::tuple { Json::required("fileName", &V::fileName), Json::required("duration", &V::duration) };
    }
    bool operator==(const NRVoiceAttachment&) const = default;
};

/// One work of a works action; all four keys are required.
struct CopilotWorkItem {
    QString kind;
    QString url;
    QString thumb;
    QString prompt;

    static auto jsonFields()
    {
        using W = CopilotWorkItem;
        return std::tuple { Json::required("kind", &W::kind), Json::required("url", &W::url),
            Json::required("thumb", &W::thumb), Json::required("prompt", &W::prompt) };
    }
    bool operator==(const CopilotWorkItem&) const = default;
};

/// One structured action of a reply. Only the members of its kind carry
/// meaning; the others keep their empty values, so equality is per kind.
struct CopilotAction {
    enum class Kind { DraftPrompt, CreateDrama, Navigate, QueryBalance, QueryWorks, TaskResult, GenerateImage };
    Kind kind = Kind::DraftPrompt;

    QString prompt; // draftPrompt, generateImage
    QString ratio; // draftPrompt, generateImage
    QString note; // draftPrompt
    QString projectId; // createDrama
    QString title; // createDrama
    QString to; // navigate
    QString label; // navigate
    QString model; // generateImage
    std::optional<QString> taskId; // generateImage
    qint64 balance = 0; // queryBalance
    qint64 frozen = 0; // queryBalance
    QList<CopilotWorkItem> items; // queryWorks
    QString status; // taskResult
    QStringList images; // taskResult
    QString videoUrl; // taskResult
    QString thumb; // taskResult

    /// The wire name of the kind ("draft_prompt", ...).
    [[nodiscard]] static QString typeName(Kind kind);
    bool operator==(const CopilotAction&) const = default;
};

/// The flat JSON form of an action, as the service sends it and as it is
/// stored. Every key is optional; one of the wrong JSON type fails the object.
struct RawCopilotAction {
    std::optional<QString> type;
    std::optional<QString> prompt;
    std::optional<QString> ratio;
    std::optional<QString> note;
    std::optional<QString> projectId;
    std::optional<QString> title;
    std::optional<QString> to;
    std::optional<QString> label;
    std::optional<QString> model;
    std::optional<QString> taskId;
    std::optional<qint64> balance;
    std::optional<qint64> frozen;
    std::optional<QList<CopilotWorkItem>> items;
    std::optional<QString> status;
    std::optional<QString> videoUrl;
    std::optional<QString> thumb;
    std::optional<QStringList> images;

    static auto jsonFields()
    {
        using R = RawCopilotAction;
        return std::tuple { Json::optional("type", &R::type), Json::optional("prompt", &R::prompt),
            Json::optional("ratio", &R::ratio), Json::optional("note", &R::note),
            Json::optional("projectId", &R::projectId), Json::optional("title", &R::title),
            Json::optional("to", &R::to), Json::optional("label", &R::label), Json::optional("model", &R::model),
            Json::optional("taskId", &R::taskId), Json::optional("balance", &R::balance),
            Json::optional("frozen", &R::frozen), Json::optional("items", &R::items),
            Json::optional("status", &R::status), Json::optional("videoUrl", &R::videoUrl),
            Json::optional("thumb", &R::thumb), Json::optional("images", &R::images) };
    }

    /// The action this object stands for, or none (no or unknown type, a
    /// required value missing or empty).
    [[nodiscard]] std::optional<CopilotAction> typed() const;
    /// The object written for `action`: its type and exactly its kind's keys.
    [[nodiscard]] static RawCopilotAction from(const CopilotAction& action);
};

namespace CopilotActions {
/// Reads an array of raw actions and keeps those that give an action, in
/// order. None when the value is not an array or any element cannot be read:
/// one bad element spoils the whole array.
[[nodiscard]] std::optional<QList<CopilotAction>> read(const QJsonValue& value);
[[nodiscard]] QJsonArray write(const QList<CopilotAction>& actions);
} // namespace CopilotActions

/// One chat message.
struct CopilotMessage {
    QUuid id;
    QString role;
    QString content;
    QList<CopilotAction> actions;
    bool streaming = false;
    std::optional<QString> engineVia;
    std::optional<NRVoiceAttachment> voice;
    std::optional<QString> voiceTranscript;
    /// The service never took this message (the user's words, and the reply
    /// that says why): kept on this machine until sent again or deleted.
    bool unsent = false;

    /// The stored object. Reading needs `role` and `content` (strings); an id
    /// that is missing or not a plain 36-character UUID text becomes a fresh
    /// one; unreadable actions, engine, clip or transcript are dropped.
    static CopilotMessage fromJson(const QJsonValue& value);
    /// Id upper-case; `actions` always; `streaming` never; `unsent` only when set.
    [[nodiscard]] QJsonObject toJson() const;

    [[nodiscard]] static QString idText(const QUuid& id);
    bool operator==(const CopilotMessage&) const = default;
};

/// One row of the conversation list; all six keys are required and written.
struct CopilotSessionSummary {
    QString id;
    QString title;
    bool archived = false;
    qint64 messageCount = 0;
    QString lastMessage;
    QString updatedAt;

    static auto jsonFields()
    {
        using S = CopilotSessionSummary;
        return std::tuple { Json::required("id", &S::id), Json::required("title", &S::title),
            Json::required("archived", &S::archived), Json::required("messageCount", &S::messageCount),
            Json::required("lastMessage", &S::lastMessage), Json::required("updatedAt", &S::updatedAt) };
    }
    bool operator==(const CopilotSessionSummary&) const = default;
};

/// One event of a streamed reply.
struct CopilotStreamEvent {
    enum class Kind { Delta, Actions, Done, Failure };
    Kind kind = Kind::Delta;
    /// The piece (delta), the full reply (done) or the failure text.
    QString text;
    QList<CopilotAction> actions;
    std::optional<QString> engineVia;

    static CopilotStreamEvent delta(QString text) { return { Kind::Delta, std::move(text), {}, {} }; }
    static CopilotStreamEvent withActions(QList<CopilotAction> actions)
    {
        return { Kind::Actions, {}, std::move(actions), {} };
    }
    static CopilotStreamEvent done(QString reply, std::optional<QString> engineVia)
    {
        return { Kind::Done, std::move(reply), {}, std::move(engineVia) };
    }
    static CopilotStreamEvent failure(QString text) { return { Kind::Failure, std::move(text), {}, {} }; }
    bool operator==(const CopilotStreamEvent&) const = default;
};

/// One conversation kept on this machine.
struct CopilotLocalSession {
    QString id;
    QString title;
    bool archived = false;
    QString updatedAt;
    QList<CopilotMessage> messages;

    /// All five keys are required; a message that does not read is skipped.
    static CopilotLocalSession fromJson(const QJsonValue& value);
    [[nodiscard]] QJsonObject toJson() const;
    bool operator==(const CopilotLocalSession&) const = default;
};

namespace CopilotLocalSessions {
/// The stored list, read record by record. Bytes that are not a whole JSON
/// array (cut off or damaged) still give every record that is complete.
struct ReadResult {
    QList<CopilotLocalSession> sessions;
    /// Every byte read cleanly: the document is a JSON array, every record and
    /// every message in it read.
    bool clean = true;
};
[[nodiscard]] ReadResult read(const QByteArray& bytes);
[[nodiscard]] QByteArray write(const QList<CopilotLocalSession>& sessions);
} // namespace CopilotLocalSessions
