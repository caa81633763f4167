/*
 * Converts assistant messages, actions and conversations between JSON and typed records, giving up
 * as little as possible when the input is bad. An action passes through the flat RawCopilotAction,
 * whose typed() checks and fills in values and whose from() does the reverse. Reading a stored
 * list goes down from sessions to messages to actions, and each level decides whether a failure is
 * passed up, replaced by a default or skipped. When the whole document does not parse, a byte
 * scanner cuts out the complete records and sends them down the same path.
 */
#include "Shared/APIModels/Copilot.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <array>

namespace {
using Kind = CopilotAction::Kind;

// In the order a type is matched.
constexpr std::array<std::pair<Kind, const char*>, 7> kTypeNames { {
    { Kind::DraftPrompt, "draft_prompt" },
    { Kind::CreateDrama, "create_drama" },
    { Kind::Navigate, "navigate" },
    { Kind::QueryBalance, "query_balance" },
    { Kind::QueryWorks, "query_works" },
    { Kind::TaskResult, "task_result" },
    { Kind::GenerateImage, "generate_image" },
} };

// For texts an action cannot do without: a missing key and an empty string are refused alike.
bool presentNotEmpty(const std::optional<QString>& value)
{
    return value && !value->isEmpty();
}

// Unlike Json::read, this does not fail on a wrong type: a number under the key gives none, just
// as a missing key does, so an optional text cannot cost the message.
std::optional<QString> stringOrNone(const QJsonObject& object, QLatin1StringView key)
{
    const QJsonValue v = object.value(key);
    return v.isString() ? std::optional(v.toString()) : std::nullopt;
}

// A plain UUID text: 36 characters, no braces. Anything else (braces
// included) is not an id of ours.
std::optional<QUuid> readId(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    // QUuid::fromString also takes the 38-character form with braces, so the length has to be
    // checked before parsing.
    if (text.size() != 36)
        return std::nullopt;
    const QUuid id = QUuid::fromString(text);
    // fromString reports bad text by returning a null id, so a text that spells the null UUID is
    // refused too.
    if (id.isNull())
        return std::nullopt;
    return id;
}
} // namespace

// Gives an empty string for a kind without a row in kTypeNames. A new kind needs a row there and a
// case in both switches, here in typed() and in from().
QString CopilotAction::typeName(Kind kind)
{
    for (const auto& [k, name] : kTypeNames) {
        if (k == kind)
            return QString::fromLatin1(name);
    }
    return {};
}

std::optional<CopilotAction> RawCopilotAction::typed() const
{
    if (!type)
        return std::nullopt;
    std::optional<Kind> kind;
    for (const auto& [k, name] : kTypeNames) {
        // The comparison is exact and case-sensitive: "Navigate" matches nothing and the action is
        // dropped.
        if (*type == QLatin1StringView(name)) {
            kind = k;
            break;
        }
    }
    if (!kind)
        return std::nullopt;

    // Starts from empty values and copies only what the kind uses. A navigate object that also
    // carries a prompt loses it, which keeps equality meaningful per kind.
    CopilotAction action;
    action.kind = *kind;
    switch (*kind) {
    case Kind::DraftPrompt:
        if (!presentNotEmpty(prompt))
            return std::nullopt;
        action.prompt = *prompt;
        // value_or steps in only for a missing key. A ratio sent as an empty string stays empty
        // and does not become "1:1".
        action.ratio = ratio.value_or(QStringLiteral("1:1"));
        action.note = note.value_or(QString());
        break;
    case Kind::CreateDrama:
        // Only presence is checked here, unlike the prompt and `to` checks: an empty title still
        // gives an action.
        if (!projectId || !title)
            return std::nullopt;
        action.projectId = *projectId;
        action.title = *title;
        break;
    case Kind::Navigate:
        if (!presentNotEmpty(to))
            return std::nullopt;
        action.to = *to;
        action.label = label.value_or(QStringLiteral("去看看 →"));
        break;
    case Kind::QueryBalance:
        // After this a missing figure and a real 0 look the same, and from() writes both as 0.
        action.balance = balance.value_or(0);
        action.frozen = frozen.value_or(0);
        break;
    case Kind::QueryWorks:
        action.items = items.value_or(QList<CopilotWorkItem>());
        break;
    case Kind::TaskResult:
        action.status = status.value_or(QStringLiteral("succeeded"));
        action.videoUrl = videoUrl.value_or(QString());
        action.thumb = thumb.value_or(QString());
        action.images = images.value_or(QStringList());
        break;
    case Kind::GenerateImage:
        if (!presentNotEmpty(prompt))
            return std::nullopt;
        action.prompt = *prompt;
        action.ratio = ratio.value_or(QStringLiteral("1:1"));
        action.model = model.value_or(QStringLiteral("seedream-lite"));
        // Stays optional, with no default, so that an action without a task can be told from one
        // that has it.
        action.taskId = taskId;
        break;
    }
    return action;
}

// Defaults filled in by typed() are written out as real values: a draft_prompt read without a
// ratio goes back with "1:1" and an empty note. Reading that output again gives an equal action.
RawCopilotAction RawCopilotAction::from(const CopilotAction& a)
{
    RawCopilotAction raw;
    raw.type = CopilotAction::typeName(a.kind);
    switch (a.kind) {
    case Kind::DraftPrompt:
        raw.prompt = a.prompt;
        raw.ratio = a.ratio;
        raw.note = a.note;
        break;
    case Kind::CreateDrama:
        raw.projectId = a.projectId;
        raw.title = a.title;
        break;
    case Kind::Navigate:
        raw.to = a.to;
        raw.label = a.label;
        break;
    case Kind::QueryBalance:
        raw.balance = a.balance;
        raw.frozen = a.frozen;
        break;
    case Kind::QueryWorks:
        raw.items = a.items;
        break;
    case Kind::TaskResult:
        raw.status = a.status;
        raw.videoUrl = a.videoUrl;
        raw.thumb = a.thumb;
        raw.images = a.images;
        break;
    case Kind::GenerateImage:
        raw.prompt = a.prompt;
        raw.ratio = a.ratio;
        raw.model = a.model;
        raw.taskId = a.taskId;
        break;
    }
    return raw;
}

std::optional<QList<CopilotAction>> CopilotActions::read(const QJsonValue& value)
{
    QList<RawCopilotAction> raws;
    try {
        // The array is decoded in one go, so an element of the wrong shape throws and ends the
        // read with none.
        raws = Json::decode<QList<RawCopilotAction>>(value);
    } catch (const Json::DecodeError&) {
        return std::nullopt;
    }
    QList<CopilotAction> actions;
    actions.reserve(raws.size());
    for (const RawCopilotAction& raw : raws) {
        // A milder failure than the one above: an element that decodes but has an unknown type or
        // lacks a needed value is left out, and its neighbours stay. Three elements with one
        // unknown type give a list of two.
        if (std::optional<CopilotAction> action = raw.typed())
            actions.append(std::move(*action));
    }
    return actions;
}

QJsonArray CopilotActions::write(const QList<CopilotAction>& actions)
{
    QJsonArray array;
    for (const CopilotAction& action : actions)
        array.append(Json::encode(RawCopilotAction::from(action)));
    return array;
}

// ---------------------------------------------------------------------------

QString CopilotMessage::idText(const QUuid& id)
{
    // QUuid writes lower-case hex, hence the toUpper(). Without braces the text has the 36
    // characters readId() insists on, and parsing ignores case, so the id survives a round trip.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

CopilotMessage CopilotMessage::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        Json::fail(QStringLiteral("expected an object"));
    const QJsonObject object = value.toObject();
    CopilotMessage message;
    // Role and content are the two values whose errors are not caught here; they reach the caller,
    // which then drops the message.
    message.role = Json::read<QString>(object.value(QLatin1String("role")));
    message.content = Json::read<QString>(object.value(QLatin1String("content")));
    // A message stored without a usable id gets a different one on each read until it has been
    // written back, so such an id must not be remembered across reads.
    message.id = readId(object.value(QLatin1String("id"))).value_or(QUuid::createUuid());
    message.actions = CopilotActions::read(object.value(QLatin1String("actions"))).value_or(QList<CopilotAction>());
    message.engineVia = stringOrNone(object, QLatin1StringView("engineVia"));
    message.voiceTranscript = stringOrNone(object, QLatin1StringView("voiceTranscript"));
    // The clip has required fields of its own. Catching the error here limits the damage to the
    // clip and leaves the message text readable.
    try {
        message.voice = Json::decode<std::optional<NRVoiceAttachment>>(object.value(QLatin1String("voice")));
    } catch (const Json::DecodeError&) {
        message.voice.reset();
    }
    message.unsent = object.value(QLatin1String("unsent")).toBool(false);
    return message;
}

QJsonObject CopilotMessage::toJson() const
{
    QJsonObject object;
    object.insert(QLatin1String("id"), idText(id));
    object.insert(QLatin1String("role"), role);
    object.insert(QLatin1String("content"), content);
    // Written even when empty, while the optional keys below appear only when they hold something.
    object.insert(QLatin1String("actions"), CopilotActions::write(actions));
    if (engineVia)
        object.insert(QLatin1String("engineVia"), *engineVia);
    if (voice)
        object.insert(QLatin1String("voice"), Json::write(*voice));
    if (voiceTranscript)
        object.insert(QLatin1String("voiceTranscript"), *voiceTranscript);
    // Leaving the key out is enough, because fromJson() takes a missing `unsent` as false.
    if (unsent)
        object.insert(QLatin1String("unsent"), true);
    return object;
}

// ---------------------------------------------------------------------------

CopilotLocalSession CopilotLocalSession::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        Json::fail(QStringLiteral("expected an object"));
    const QJsonObject object = value.toObject();
    CopilotLocalSession session;
    session.id = Json::read<QString>(object.value(QLatin1String("id")));
    session.title = Json::read<QString>(object.value(QLatin1String("title")));
    session.archived = Json::read<bool>(object.value(QLatin1String("archived")));
    session.updatedAt = Json::read<QString>(object.value(QLatin1String("updatedAt")));
    // A missing or non-array `messages` fails the whole session; only errors inside single
    // messages are tolerated below.
    const QJsonArray messages = Json::read<QJsonArray>(object.value(QLatin1String("messages")));
    session.messages.reserve(messages.size());
    for (const QJsonValue& m : messages) {
        try {
            session.messages.append(CopilotMessage::fromJson(m));
        } catch (const Json::DecodeError&) {
            // One unreadable message does not cost the rest of the conversation.
        }
    }
    return session;
}

QJsonObject CopilotLocalSession::toJson() const
{
    QJsonArray array;
    for (const CopilotMessage& m : messages)
        array.append(m.toJson());
    QJsonObject object;
    object.insert(QLatin1String("id"), id);
    object.insert(QLatin1String("title"), title);
    object.insert(QLatin1String("archived"), archived);
    object.insert(QLatin1String("updatedAt"), updatedAt);
    object.insert(QLatin1String("messages"), array);
    return object;
}

namespace {
// The objects at the top level of a JSON array that may be cut off or damaged
// part-way: each one's bytes, found by following strings and nesting only.
// Other values between them are skipped; an object that does not end is dropped.
QList<QByteArrayView> arrayObjects(QByteArrayView bytes)
{
    QList<QByteArrayView> objects;
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    // Leading blanks are allowed, but the first other byte must open an array, or nothing is
    // recovered.
    while (i < n && QChar::isSpace(uchar(bytes[i])))
        ++i;
    if (i == n || bytes[i] != '[')
        return objects;
    qsizetype depth = 0; // inside the array
    qsizetype start = -1; // where the object at depth 1 began
    bool inString = false;
    // For `[{"a":1},{"b"` the first object opens at 1 and closes at 7, so the slice is sliced(1,
    // 7). The second opens at 9 and never returns to depth 0, so it is not added. Working on bytes
    // is fine for UTF-8, since the bytes of a multi-byte character never equal a quote, a
    // backslash or a bracket.
    for (++i; i < n; ++i) {
        const char c = bytes[i];
        if (inString) {
            // Skips the escaped byte, so that \" does not end the string and a brace in message
            // text is not counted as nesting.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            // Only a bracket met at depth 0 sets the start. A nested array at that level sets -1,
            // so its end adds nothing and objects inside it are not taken for records.
            if (depth++ == 0)
                start = c == '{' ? i : -1;
        } else if (c == '}' || c == ']') {
            if (depth == 0)
                break; // the end of the array
            if (--depth == 0) {
                // The view points into the caller's buffer, which must outlive the list. Bracket
                // kinds are not matched against each other, so a slice may still be invalid JSON
                // and has to be parsed.
                if (start >= 0)
                    objects.append(bytes.sliced(start, i + 1 - start));
                start = -1;
            }
        }
    }
    return objects;
}

void readRecord(const QJsonValue& record, CopilotLocalSessions::ReadResult& result)
{
    try {
        CopilotLocalSession session = CopilotLocalSession::fromJson(record);
        // fromJson() skips unreadable messages silently, so the loss shows only in the counts: 5
        // stored and 4 read clears `clean`, yet the session is kept with its 4. The check must
        // come before the move below empties the session.
        if (session.messages.size() != record.toObject().value(QLatin1String("messages")).toArray().size())
            result.clean = false;
        result.sessions.append(std::move(session));
    } catch (const Json::DecodeError&) {
        result.clean = false;
    }
}
} // namespace

CopilotLocalSessions::ReadResult CopilotLocalSessions::read(const QByteArray& bytes)
{
    ReadResult result;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Valid JSON that is not an array, such as a single object, also falls through to the recovery
    // path; the scanner finds no `[` there and returns no sessions.
    if (error.error == QJsonParseError::NoError && document.isArray()) {
        const QJsonArray array = document.array();
        result.sessions.reserve(array.size());
        for (const QJsonValue& record : array)
            readRecord(record, result);
        return result;
    }
    // Damaged (cut off by a full disk, a crash of another writer, an edit):
    // every record that is whole still reads.
    result.clean = false;
    // Empty input ends up here as well, because it does not parse: the result is no sessions and
    // `clean` false.
    for (QByteArrayView object : arrayObjects(bytes)) {
        const QJsonDocument one = QJsonDocument::fromJson(object.toByteArray(), &error);
        if (error.error == QJsonParseError::NoError && one.isObject())
            readRecord(one.object(), result);
    }
    return result;
}

// An empty list gives `[]`, which read() accepts as clean, unlike empty bytes.
QByteArray CopilotLocalSessions::write(const QList<CopilotLocalSession>& sessions)
{
    QJsonArray array;
    for (const CopilotLocalSession& s : sessions)
        array.append(s.toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}
