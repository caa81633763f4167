/*
 * Checks how the assistant's actions, messages, session summaries and locally stored sessions are
 * read from JSON and written back. A single action is decoded first as a RawCopilotAction and then
 * turned into a CopilotAction by typed(), which may give nothing. The larger records build on this
 * with differing strictness: an action array can fail as a whole, a message survives its bad
 * optional parts, and a stored session list skips what it cannot read and reports that through
 * clean. Several tests write a record and read it again to show that nothing is lost.
 */
#include "TestMain.h"

#include "Shared/APIModels/Copilot.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// Wraps the text in an array because QJsonDocument may refuse a bare value such as "x" at the top
// level. Malformed text leaves the array empty, and at(0) then gives an undefined value.
QJsonValue parse(const char* json)
{
    return QJsonDocument::fromJson(QByteArray("[") + json + "]").array().at(0);
}

using Kind = CopilotAction::Kind;
} // namespace

// The assistant's records: how they read from and write to JSON.
class ModelsCopilotTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives one action, whether it yields a typed one, and the exact JSON expected when
    // that is written back, defaults included.
    void rawActionTyped_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("gives");
        QTest::addColumn<QByteArray>("written"); // the action written back, when one is given
        // clang-format off
        QTest::newRow("no type") << QByteArray(R"({"prompt":"x"})") << false << QByteArray();
        QTest::newRow("unknown type") << QByteArray(R"({"type":"dance"})") << false << QByteArray();
        // Type names are matched with their case, so this is as unknown as "dance".
        QTest::newRow("type differs in case") << QByteArray(R"({"type":"Draft_Prompt","prompt":"x"})") << false << QByteArray();
        // An empty prompt counts as no prompt, whereas create_drama below accepts an empty title
        // and refuses just a missing one.
        QTest::newRow("draft with empty prompt") << QByteArray(R"({"type":"draft_prompt","prompt":""})") << false << QByteArray();
        // The stray "to" belongs to another kind and is not written back, while ratio and note are
        // filled in with their defaults.
        QTest::newRow("draft defaults") << QByteArray(R"({"type":"draft_prompt","prompt":"x","to":"/ignored"})") << true
            << QByteArray(R"({"type":"draft_prompt","prompt":"x","ratio":"1:1","note":""})");
        QTest::newRow("drama with empty title") << QByteArray(R"({"type":"create_drama","projectId":"p1","title":""})") << true
            << QByteArray(R"({"type":"create_drama","projectId":"p1","title":""})");
        QTest::newRow("drama without title") << QByteArray(R"({"type":"create_drama","projectId":"p1"})") << false << QByteArray();
        QTest::newRow("navigate default label") << QByteArray(R"({"type":"navigate","to":"/studio"})") << true
            << QByteArray(R"({"type":"navigate","to":"/studio","label":"去看看 →"})");
        QTest::newRow("navigate without to") << QByteArray(R"({"type":"navigate","label":"x"})") << false << QByteArray();
        // Missing amounts become 0 and are written out, so the stored action always shows both
        // numbers.
        QTest::newRow("balance zeros written") << QByteArray(R"({"type":"query_balance"})") << true
            << QByteArray(R"({"type":"query_balance","balance":0,"frozen":0})");
        QTest::newRow("works") << QByteArray(R"({"type":"query_works","items":[{"kind":"video","url":"u","thumb":"t","prompt":"p"}]})") << true
            << QByteArray(R"({"type":"query_works","items":[{"kind":"video","url":"u","thumb":"t","prompt":"p"}]})");
        QTest::newRow("task result defaults") << QByteArray(R"({"type":"task_result"})") << true
            << QByteArray(R"({"type":"task_result","status":"succeeded","videoUrl":"","thumb":"","images":[]})");
        // The missing taskId is left out on writing, unlike ratio and model, which get defaults.
        QTest::newRow("generate without task id") << QByteArray(R"({"type":"generate_image","prompt":"x"})") << true
            << QByteArray(R"({"type":"generate_image","prompt":"x","ratio":"1:1","model":"seedream-lite"})");
        QTest::newRow("generate with task id") << QByteArray(R"({"type":"generate_image","prompt":"x","ratio":"3:4","model":"m","taskId":"t9"})") << true
            << QByteArray(R"({"type":"generate_image","prompt":"x","ratio":"3:4","model":"m","taskId":"t9"})");
        // A null label gets the same default as a missing one, so null never reaches the written
        // action.
        QTest::newRow("null counts as absent") << QByteArray(R"({"type":"navigate","to":"/a","label":null})") << true
            << QByteArray(R"({"type":"navigate","to":"/a","label":"去看看 →"})");
        // clang-format on
    }

    void rawActionTyped()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, gives);
        QFETCH(QByteArray, written);
        // Decoding checks the types of the fields. Whether the kind is known and has what it needs
        // is decided afterwards by typed(), so none of these rows throws.
        const RawCopilotAction raw = Json::decode<RawCopilotAction>(parse(json.constData()));
        const std::optional<CopilotAction> action = raw.typed();
        QCOMPARE(action.has_value(), gives);
        // There is nothing to write back, and the steps below dereference the action.
        if (!gives)
            return;
        const QJsonObject out = Json::encode(RawCopilotAction::from(*action));
        // JSON objects compare by key and value, so the order of the keys in the row does not
        // matter.
        QCOMPARE(out, parse(written.constData()).toObject());
        // What is written reads back as the same action.
        QCOMPARE(Json::decode<RawCopilotAction>(QJsonValue(out)).typed(), action);
    }

    void actionArrays_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("count"); // -1: the array does not read
        // clang-format off
        QTest::newRow("empty") << QByteArray("[]") << 0;
        // A field of the wrong type fails the whole array, even though the navigate action before
        // it is good.
        QTest::newRow("balance a string spoils all") << QByteArray(R"([{"type":"navigate","to":"/a"},{"type":"query_balance","balance":"5"}])") << -1;
        QTest::newRow("work item without prompt spoils all") << QByteArray(R"([{"type":"query_works","items":[{"kind":"a","url":"u","thumb":"t"}]}])") << -1;
        // An unknown type is just dropped and its neighbours are kept: two entries give a count of
        // 1.
        QTest::newRow("unknown type dropped") << QByteArray(R"([{"type":"navigate","to":"/a"},{"type":"nope"}])") << 1;
        // Dropping the only entry still leaves a readable, empty array, so the count is 0 and not
        // -1.
        QTest::newRow("navigate without to dropped") << QByteArray(R"([{"type":"navigate"}])") << 0;
        QTest::newRow("not an array") << QByteArray(R"({"type":"navigate","to":"/a"})") << -1;
        QTest::newRow("a string") << QByteArray(R"("x")") << -1;
        // clang-format on
    }

    void actionArrays()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, count);
        const std::optional<QList<CopilotAction>> actions = CopilotActions::read(parse(json.constData()));
        // Maps an unreadable array to -1, so that it stays distinct from an empty one.
        QCOMPARE(actions ? int(actions->size()) : -1, count);
    }

    // Role and content are required. Actions, engine and voice clip may be bad without costing the
    // message.
    void messageReading_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<int>("actions");
        QTest::addColumn<bool>("hasEngine");
        QTest::addColumn<bool>("hasVoice");
        // clang-format off
        QTest::newRow("minimal") << QByteArray(R"({"role":"user","content":"hi"})") << true << 0 << false << false;
        QTest::newRow("without role") << QByteArray(R"({"content":"hi"})") << false << 0 << false << false;
        QTest::newRow("content a number") << QByteArray(R"({"role":"user","content":1})") << false << 0 << false << false;
        // The array fails as a whole here, so the good navigate action is lost too, but the
        // message itself still reads with no actions.
        QTest::newRow("one bad action: none kept") << QByteArray(R"({"role":"assistant","content":"a","actions":[{"type":"navigate","to":"/a"},{"type":"query_balance","balance":"5"}]})") << true << 0 << false << false;
        QTest::newRow("unknown action dropped") << QByteArray(R"({"role":"assistant","content":"a","actions":[{"type":"navigate","to":"/a"},{"type":"nope"}]})") << true << 1 << false << false;
        QTest::newRow("actions not an array") << QByteArray(R"({"role":"assistant","content":"a","actions":{}})") << true << 0 << false << false;
        QTest::newRow("engine and clip") << QByteArray(R"({"role":"user","content":"","engineVia":"e","voice":{"fileName":"v.m4a","duration":2.5}})") << true << 0 << true << true;
        // The engine is a number and the clip lacks its duration. Both become absent instead of
        // failing the message.
        QTest::newRow("unreadable engine and clip dropped") << QByteArray(R"({"role":"user","content":"","engineVia":3,"voice":{"fileName":"v.m4a"}})") << true << 0 << false << false;
        // clang-format on
    }

    void messageReading()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, reads);
        std::optional<CopilotMessage> message;
        // A DecodeError leaves message empty, which is what the reads column expects. Another kind
        // of exception is not caught and fails the test.
        try {
            message = CopilotMessage::fromJson(parse(json.constData()));
        } catch (const Json::DecodeError&) {
        }
        QCOMPARE(message.has_value(), reads);
        if (!reads)
            return;
        // QTEST compares the value with the named column of the current row, so the string must
        // match the column's name.
        QTEST(int(message->actions.size()), "actions");
        QTEST(message->engineVia.has_value(), "hasEngine");
        QTEST(message->voice.has_value(), "hasVoice");
        // A message that comes from storage is finished, so it must not read as still streaming.
        QVERIFY(!message->streaming);
        // Actions are always written, even none.
        QVERIFY(message->toJson().value("actions").isArray());
    }

    void messageIds_data()
    {
        QTest::addColumn<QString>("stored"); // empty: no id key
        QTest::addColumn<bool>("kept");
        QTest::newRow("absent") << QString() << false;
        QTest::newRow("upper-case UUID") << QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E") << true;
        QTest::newRow("lower-case UUID") << QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e") << true;
        // QUuid itself would parse the braces, but the message accepts just the bare form and
        // gives itself a new id.
        QTest::newRow("braces") << QStringLiteral("{0F8FAD5B-D9CB-469F-A165-70867728950E}") << false;
        QTest::newRow("not a UUID") << QStringLiteral("hello") << false;
    }

    void messageIds()
    {
        QFETCH(QString, stored);
        QFETCH(bool, kept);
        QJsonObject o { { "role", "user" }, { "content", "x" } };
        if (!stored.isEmpty())
            o.insert("id", stored);
        const CopilotMessage first = CopilotMessage::fromJson(o);
        // Reading the same object twice tells the cases apart: a stored id comes out equal both
        // times, while a generated one differs.
        const CopilotMessage second = CopilotMessage::fromJson(o);
        // Holds in every row: a missing or unusable id is replaced, never left null.
        QVERIFY(!first.id.isNull());
        QCOMPARE(first.id == second.id, kept);
        if (kept)
            QCOMPARE(first.id, QUuid::fromString(stored));
        // Written upper-case with hyphens, without braces.
        const QString written = first.toJson().value("id").toString();
        QCOMPARE(written, written.toUpper());
        // 32 hexadecimal digits and 4 hyphens make 36 characters; braces would make it 38.
        QCOMPARE(written.size(), 36);
    }

    void messageRoundTrip()
    {
        CopilotMessage m;
        m.id = QUuid::createUuid();
        m.role = QStringLiteral("assistant");
        m.content = QStringLiteral("好的 **粗体**");
        CopilotAction draft;
        draft.kind = Kind::DraftPrompt;
        draft.prompt = QStringLiteral("一只猫");
        draft.ratio = QStringLiteral("3:4");
        m.actions = { draft };
        m.engineVia = QStringLiteral("e1");
        m.voice = NRVoiceAttachment { QStringLiteral("a.m4a"), 3.25 };
        m.voiceTranscript = QStringLiteral("你好");
        // Set so that the check on the written keys has something to catch: the flag describes a
        // live reply and is not stored.
        m.streaming = true;
        const QJsonObject written = m.toJson();
        QVERIFY(!written.contains("streaming"));
        CopilotMessage back = CopilotMessage::fromJson(written);
        QVERIFY(!back.streaming);
        // The flag was deliberately lost on writing, so it is reset before the rest is compared.
        m.streaming = false;
        QCOMPARE(back, m);

        // Absent optionals are left out.
        CopilotMessage plain { QUuid::createUuid(), QStringLiteral("user"), QStringLiteral("x") };
        const QJsonObject plainJson = plain.toJson();
        // QJsonObject::keys() is sorted, hence the alphabetical list. Streaming, engine and voice
        // are missing, while the empty actions array is present.
        QCOMPARE(plainJson.keys(), (QStringList { "actions", "content", "id", "role" }));
    }

    void sessionSummary()
    {
        const QJsonValue row = parse(
            R"({"id":"s1","title":"t","archived":false,"messageCount":3,"lastMessage":"m","updatedAt":"u","x":1})");
        const CopilotSessionSummary s = Json::decode<CopilotSessionSummary>(row);
        QCOMPARE(s.messageCount, 3);
        // The row has seven keys. The unknown "x" is not carried along, so six are written.
        QCOMPARE(Json::encode(s).size(), 6);
        // This row lacks lastMessage, which is required: a summary is refused, not filled with a
        // default.
        QVERIFY_THROWS_EXCEPTION(Json::DecodeError,
            Json::decode<CopilotSessionSummary>(
                parse(R"({"id":"s1","title":"t","archived":false,"messageCount":3,"updatedAt":"u"})")));
    }

    // The clean column is false as soon as something was skipped or the text could not be read,
    // even if good sessions came out of it.
    void localRecords_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QList<int>>("messageCounts");
        QTest::addColumn<bool>("clean");
        // clang-format off
        QTest::newRow("two good") << QByteArray(R"([{"id":"a","title":"t","archived":false,"updatedAt":"1","messages":[{"role":"user","content":"x"}]},
            {"id":"b","title":"t","archived":true,"updatedAt":"2","messages":[]}])") << QStringList { "a", "b" } << QList<int> { 1, 0 } << true;
        // The skipped record does not take its neighbour with it, so "b" is still returned.
        QTest::newRow("a record without archived is skipped") << QByteArray(R"([{"id":"a","title":"t","updatedAt":"1","messages":[]},
            {"id":"b","title":"t","archived":true,"updatedAt":"2","messages":[]}])") << QStringList { "b" } << QList<int> { 0 } << false;
        // Skipping also works one level down: the session stays with the one message that has
        // content.
        QTest::newRow("a message without content is skipped") << QByteArray(R"([{"id":"a","title":"t","archived":false,"updatedAt":"1",
            "messages":[{"role":"user"},{"role":"user","content":"x"}]}])") << QStringList { "a" } << QList<int> { 1 } << false;
        // Unreadable text gives an empty, unclean result and no exception.
        QTest::newRow("not JSON") << QByteArray("[{") << QStringList() << QList<int>() << false;
        QTest::newRow("not an array") << QByteArray("{}") << QStringList() << QList<int>() << false;
        // clang-format on
    }

    void localRecords()
    {
        QFETCH(QByteArray, stored);
        const CopilotLocalSessions::ReadResult read = CopilotLocalSessions::read(stored);
        QStringList ids;
        QList<int> counts;
        // Gathers ids and counts in list order, so the comparison also checks that reading keeps
        // the order of the sessions.
        for (const CopilotLocalSession& s : read.sessions) {
            ids.append(s.id);
            counts.append(int(s.messages.size()));
        }
        QTEST(ids, "ids");
        QTEST(counts, "messageCounts");
        QTEST(read.clean, "clean");
        // What reads is written back whole and reads again the same.
        const CopilotLocalSessions::ReadResult again
            = CopilotLocalSessions::read(CopilotLocalSessions::write(read.sessions));
        // Holds for the damaged rows too, because write() receives just the sessions that survived
        // the first read.
        QVERIFY(again.clean);
        QCOMPARE(again.sessions, read.sessions);
    }
};

// As a class declared in a .cpp, it needs its moc output included after its definition.
SORVEX_TEST_MAIN(ModelsCopilotTest)
#include "tst_models_copilot.moc"
