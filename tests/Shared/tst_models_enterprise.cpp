/*
 * Checks the records of a shared asset list, from JSON to the texts shown for them, and the body
 * sent to share an asset. One full asset object is the base: edited changes single keys of it, and
 * listOf puts the result behind a good item. Required fields must be present with the right type,
 * while optional ones may be absent or null. The title tests build their OrgAsset with titled,
 * without any JSON.
 */
#include "TestMain.h"

#include "../fixtures/models/DecodeSupport.h"
#include "Shared/APIModels/Enterprise.h"

#include <QHash>

using namespace DecodeSupport;

namespace {
// Given to edited as a value, it takes the key out, whereas QJsonValue() leaves the key in with
// null.
const QJsonValue kRemove = DecodeSupport::dropKey;

// Carries no videoTaskId and no firstFrameUrl, which listDecodes and equalityAndHash rely on.
QJsonObject asset()
{
    return object(R"({"id":"a1","orgId":"o1","kind":"image","generationId":"g1","prompt":"雨夜","model":"seedream-lite",
        "params":{"size":"1024x1024","n":2,"negativePrompt":"模糊","mode":"text2image"},"resultUrl":"/r.png",
        "thumbUrl":"/t.png","title":"海报","owner":{"id":"u1","nickname":"小林"},"canDelete":true,
        "createdAt":"2026-01-01T00:00:00Z","future":{"x":1}})");
}

// The good asset comes first, so checking only the first item, or dropping the bad one, would not
// pass the tests.
QJsonValue listOf(const QJsonObject& item)
{
    return QJsonObject { { "items", QJsonArray { asset(), item } }, { "total", 2 } };
}

OrgAsset titled(std::optional<QString> title, std::optional<QString> prompt, const QString& kind)
{
    OrgAsset a;
    a.id = QStringLiteral("x");
    a.kind = kind;
    a.title = std::move(title);
    a.prompt = std::move(prompt);
    return a;
}
} // namespace

Q_DECLARE_METATYPE(OrgAsset)

// The records of the shared asset space as the service sends them, and the share body.
class ModelsEnterpriseTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void listDecodes()
    {
        // total is 37 with one item on the page: it is taken as sent, not checked against the
        // items.
        const auto list = decodeData<OrgAssetListResponse>(
            QJsonObject { { "items", QJsonArray { asset() } }, { "total", 37 }, { "page", 1 }, { "myRole", "admin" } });
        QVERIFY(list);
        QCOMPARE(list->total, 37);
        QCOMPARE(list->page, std::optional<qint64>(1));
        QVERIFY(!list->pageSize);
        QCOMPARE(list->myRole, std::optional<QString>(QStringLiteral("admin")));
        const OrgAsset& a = list->items.first();
        QCOMPARE(a.params->n, std::optional<qint64>(2));
        QCOMPARE(a.owner->nickname, std::optional<QString>(QStringLiteral("小林")));
        QCOMPARE(a.canDelete, std::optional<bool>(true));
        QVERIFY(!a.videoTaskId);
    }

    void badRepliesFailWhole_data()
    {
        QTest::addColumn<QJsonValue>("data");
        QTest::newRow("kind missing") << listOf(edited(asset(), { { "kind", kRemove } }));
        // kind is required, so null is as bad as a missing key. For an optional field null means
        // unset, as absentAndNullOptionals shows.
        QTest::newRow("kind null") << listOf(edited(asset(), { { "kind", QJsonValue() } }));
        QTest::newRow("id a number") << listOf(edited(asset(), { { "id", 7 } }));
        // params is optional, yet a wrong type inside it fails the list: "5" is not turned into 5.
        QTest::newRow("n as text") << listOf(edited(asset(), { { "params", QJsonObject { { "n", "5" } } } }));
        QTest::newRow("duration as text")
            << listOf(edited(asset(), { { "params", QJsonObject { { "duration", "5" } } } }));
        QTest::newRow("canDelete as 1") << listOf(edited(asset(), { { "canDelete", 1 } }));
        QTest::newRow("nickname a number")
            << listOf(edited(asset(), { { "owner", QJsonObject { { "nickname", 3 } } } }));
        QTest::newRow("total missing") << QJsonValue(QJsonObject { { "items", QJsonArray {} } });
        QTest::newRow("items missing") << QJsonValue(QJsonObject { { "total", 0 } });
    }
    void badRepliesFailWhole()
    {
        QFETCH(QJsonValue, data);
        QVERIFY(!decodes<OrgAssetListResponse>(data));
    }

    void absentAndNullOptionals()
    {
        // The nulls and the removed title must not fail the asset, and kind is kept as sent, even
        // outside image and video.
        const auto a = decodeData<OrgAsset>(edited(asset(),
            { { "params", QJsonValue() }, { "owner", QJsonValue() }, { "title", kRemove }, { "kind", "audio" } }));
        QVERIFY(a);
        QVERIFY(!a->params);
        QVERIFY(!a->owner);
        QCOMPARE(a->kind, QStringLiteral("audio"));
        // An empty owner object is not the same as no owner: it is present with both fields unset,
        // and ownerName falls back to its text for a member who has left.
        const auto emptyOwner = decodeData<OrgAsset>(edited(asset(), { { "owner", QJsonObject {} } }));
        QVERIFY(emptyOwner->owner);
        QVERIFY(!emptyOwner->owner->id && !emptyOwner->owner->nickname);
        QCOMPARE(emptyOwner->ownerName(), QStringLiteral("已退出成员"));
        // An other kind without title and prompt is named like an image.
        const auto audio = decodeData<OrgAsset>(QJsonObject { { "id", "a" }, { "kind", "audio" } });
        QCOMPARE(audio->displayTitle(), QStringLiteral("图片素材"));
        QVERIFY(!audio->isVideo());
    }

    void displayTitle_data()
    {
        QTest::addColumn<OrgAsset>("asset");
        QTest::addColumn<QString>("expected");
        // The order is title, then prompt, then a name chosen by kind. Here both texts are there
        // and the title wins.
        QTest::newRow("title") << titled(QStringLiteral("海报"), QStringLiteral("雨夜"), "image")
                               << QStringLiteral("海报");
        // Empty text counts as missing and gives way to the prompt, but the single space in the
        // next row is kept.
        QTest::newRow("empty title, prompt")
            << titled(QStringLiteral(""), QStringLiteral("雨夜"), "image") << QStringLiteral("雨夜");
        QTest::newRow("blank title kept")
            << titled(QStringLiteral(" "), QStringLiteral("雨夜"), "image") << QStringLiteral(" ");
        // Neither text is usable, so the kind decides. Video with a capital, in the next row, gets
        // the image name.
        QTest::newRow("no title, empty prompt, video")
            << titled(std::nullopt, QStringLiteral(""), "video") << QStringLiteral("视频素材");
        QTest::newRow("capital Video") << titled(std::nullopt, std::nullopt, "Video") << QStringLiteral("图片素材");
        QTest::newRow("image") << titled(std::nullopt, std::nullopt, "image") << QStringLiteral("图片素材");
    }
    void displayTitle()
    {
        QFETCH(OrgAsset, asset);
        QFETCH(QString, expected);
        QCOMPARE(asset.displayTitle(), expected);
    }

    void equalityAndHash()
    {
        const OrgAsset a = *decodeData<OrgAsset>(asset());
        OrgAsset b = a;
        QCOMPARE(qHash(a), qHash(b));
        // Only inequality is asked for here, since unequal records may share a hash.
        b.createdAt = QStringLiteral("2026-01-02T00:00:00Z");
        QVERIFY(a != b);
        OrgAsset c = a;
        // The field is unset in a and empty text in c, and the two must count as different in both
        // comparison and hash.
        c.params->firstFrameUrl = QStringLiteral("");
        QVERIFY(a != c);
        QVERIFY(qHash(a) != qHash(c));
    }

    void shareAndUseBodies()
    {
        // Each body sets one id; the other must be left out of the JSON, not written as null.
        OrgAssetShareBody video;
        video.videoTaskId = QStringLiteral("v1");
        QCOMPARE(Json::encode(video), (QJsonObject { { "videoTaskId", "v1" } }));
        OrgAssetShareBody image;
        image.generationId = QStringLiteral("g1");
        QCOMPARE(Json::encode(image), (QJsonObject { { "generationId", "g1" } }));
        QCOMPARE(Json::encode(EmptyBody {}), QJsonObject {});
    }

    void useReply()
    {
        // kind alone makes a valid reply, while a prompt without kind is refused below.
        const auto onlyKind = decodeData<OrgAssetUseResponse>(QJsonObject { { "kind", "video" } });
        QVERIFY(onlyKind);
        QCOMPARE(onlyKind->kind, QStringLiteral("video"));
        QVERIFY(!onlyKind->id && !onlyKind->prompt && !onlyKind->model && !onlyKind->params && !onlyKind->title
            && !onlyKind->resultUrl && !onlyKind->sourceId);
        QVERIFY(!decodes<OrgAssetUseResponse>(QJsonObject { { "prompt", "p" } }));
        const auto full = decodeData<OrgAssetUseResponse>(QJsonObject {
            { "kind", "image" }, { "sourceId", "s" }, { "params", QJsonObject { { "size", "1024x1024" } } } });
        QCOMPARE(full->params->size, std::optional<QString>(QStringLiteral("1024x1024")));
    }
};

SORVEX_TEST_MAIN(ModelsEnterpriseTest)
#include "tst_models_enterprise.moc"
