/*
 * Decodes drama replies built as QJsonObjects, then checks the values a DramaProject derives from
 * its shots, the catalog tables and the JSON written for request bodies. The builders shot and
 * project give small valid objects and edited changes single keys, so a bad reply can differ from
 * a good one in one place. decodedProject takes the same objects through the detail reply to
 * supply the DramaProject for the derived value and replacing tests.
 */
#include "TestMain.h"

#include "../fixtures/models/DecodeSupport.h"
#include "Shared/APIModels/Drama.h"

using namespace DecodeSupport;

namespace {

QJsonObject shot(const QString& id, const QString& frame, const QString& video)
{
    return QJsonObject { { "id", id }, { "projectId", "p" }, { "order", 1 }, { "sceneDesc", "雨夜" },
        { "durationSec", 5 }, { "frameStatus", frame }, { "videoStatus", video } };
}

// Undefined, the default, means no shots key at all. That is a different input from an empty
// array, and derivedValues_data has a row for each.
QJsonObject project(const QJsonValue& shots = QJsonValue(QJsonValue::Undefined))
{
    QJsonObject p { { "id", "p" }, { "title", "黑伞" }, { "status", "shooting" } };
    if (!shots.isUndefined())
        p.insert("shots", shots);
    return p;
}

DramaProject decodedProject(const QJsonValue& shots)
{
    const auto reply = decodeData<DramaProjectDetailResponse>(QJsonObject { { "project", project(shots) } });
    // QVERIFY does not fit here: on failure it returns without a value, which a function returning
    // DramaProject cannot do. The throw stops the test before it compares anything.
    if (!reply)
        throw std::runtime_error("fixture project did not decode");
    return reply->project;
}

} // namespace

class ModelsDramaTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fullProjectDecodes()
    {
        QJsonObject full = project(QJsonArray { edited(shot("s1", "done", "rendering"),
            { { "dialogue", "你好" }, { "frameUrl", "/f.png" }, { "voiceStatus", "done" }, { "error", "x" },
                { "updatedAt", "t" } }) });
        full = edited(full,
            { { "synopsis", "故事" }, { "episodeSec", 10 }, { "subtitleOn", true }, { "episodeUrlV2", "/e2.mp4" },
                { "voicePreset", "male_deep" }, { "unknownKey", 1 } });
        const auto list = decodeData<DramaProjectListResponse>(QJsonObject { { "projects", QJsonArray { full } } });
        // QVERIFY returns on failure, so list holds a value below. It must also outlive p and s,
        // which refer into it.
        QVERIFY(list);
        const DramaProject& p = list->projects.at(0);
        QCOMPARE(p.synopsis, std::optional<QString>("故事"));
        QCOMPARE(p.episodeSec, std::optional<qint64>(10));
        QCOMPARE(p.subtitleOn, std::optional<bool>(true));
        // The reply carries episodeUrlV2 but no episodeUrl, and the similar key must not fill this
        // field.
        QVERIFY(!p.episodeUrl && !p.bgmUrl && !p.createdAt);
        const DramaShot& s = p.shots->at(0);
        QCOMPARE(s.dialogue, std::optional<QString>("你好"));
        QCOMPARE(s.voiceStatus, std::optional<QString>("done"));
        QCOMPARE(s.durationSec, 5);
        QVERIFY(!s.videoUrl && !s.generationId);
    }

    void repliesDecode()
    {
        // durationSec is a double here and keeps 12.5, while a shot's durationSec refuses a
        // fraction. shotCount is whole, and 2.5 is refused in the reject table.
        const auto compose = decodeData<DramaComposeResult>(
            object(R"({"episodeUrl":"/e.mp4","durationSec":12.5,"shotCount":3,"version":2})"));
        QVERIFY(compose);
        QCOMPARE(compose->durationSec, std::optional<double>(12.5));
        QCOMPARE(compose->shotCount, std::optional<qint64>(3));

        const auto created = decodeData<DramaCreateResponse>(
            QJsonObject { { "project", project() }, { "llm", object(R"({"engineLabel":"Qwen"})") } });
        QVERIFY(created && created->llm);
        QCOMPARE(created->llm->engineLabel, std::optional<QString>("Qwen"));
        QVERIFY(!created->project.shots);

        // url is sent as null and error is not sent at all; both must read as unset.
        const auto step
            = decodeData<DramaShotStepResult>(object(R"({"shotId":"s","order":2,"status":"rendering","url":null})"));
        QVERIFY(step && !step->url && !step->error);
        QVERIFY(decodes<DramaDeleteResult>(object(R"({"deleted":true,"id":"p"})")));
        QVERIFY(decodes<DramaShotResponse>(QJsonObject { { "shot", shot("s", "done", "done") } }));
    }

    void rejects_data()
    {
        QTest::addColumn<Decoder>("decoder");
        QTest::addColumn<QJsonObject>("json");
        const QJsonObject goodProject = project(QJsonArray { shot("s1", "done", "done") });
        // Buries the fault in a project, or with withShot in one of its shots, and expects the
        // whole list reply to be refused.
        const auto inList = [](const QJsonObject& p) { return QJsonObject { { "projects", QJsonArray { p } } }; };
        const auto withShot = [](const QJsonObject& s) { return project(QJsonArray { s }); };
        const Decoder list = &decodes<DramaProjectListResponse>;
        QTest::newRow("list without projects") << list << QJsonObject {};
        // dropKey takes the key out of the object, which is not the same as setting it to null.
        QTest::newRow("project without status") << list << inList(edited(goodProject, { { "status", dropKey } }));
        QTest::newRow("optional synopsis as a number") << list << inList(edited(goodProject, { { "synopsis", 1 } }));
        QTest::newRow("optional subtitleOn as a string")
            << list << inList(edited(goodProject, { { "subtitleOn", "true" } }));
        // 5.5 must be refused, not cut down to 5.
        QTest::newRow("episodeSec with a fraction") << list << inList(edited(goodProject, { { "episodeSec", 5.5 } }));
        QTest::newRow("shots not an array") << list << inList(edited(goodProject, { { "shots", "s1" } }));
        QTest::newRow("one bad shot: durationSec a fraction")
            << list << inList(withShot(edited(shot("s", "done", "done"), { { "durationSec", 2.5 } })));
        QTest::newRow("shot order as a string")
            << list << inList(withShot(edited(shot("s", "done", "done"), { { "order", "1" } })));
        QTest::newRow("shot without videoStatus")
            << list << inList(withShot(edited(shot("s", "done", "done"), { { "videoStatus", dropKey } })));
        QTest::newRow("shot dialogue as a number")
            << list << inList(withShot(edited(shot("s", "done", "done"), { { "dialogue", 3 } })));
        // llm is optional only in the sense that it may be absent: once sent, a wrong label inside
        // it fails the whole reply, though the project is good.
        QTest::newRow("create reply llm label as a number")
            << Decoder(&decodes<DramaCreateResponse>)
            << QJsonObject { { "project", project() }, { "llm", object(R"({"engineLabel":7})") } };
        QTest::newRow("compose without episodeUrl")
            << Decoder(&decodes<DramaComposeResult>) << object(R"({"durationSec":3})");
        QTest::newRow("compose shotCount with a fraction")
            << Decoder(&decodes<DramaComposeResult>) << object(R"({"episodeUrl":"/e","shotCount":2.5})");
        QTest::newRow("step order with a fraction")
            << Decoder(&decodes<DramaShotStepResult>) << object(R"({"shotId":"s","order":1.5,"status":"done"})");
        QTest::newRow("delete without id") << Decoder(&decodes<DramaDeleteResult>) << object(R"({"deleted":true})");
    }

    void rejects()
    {
        QFETCH(Decoder, decoder);
        QFETCH(QJsonObject, json);
        QVERIFY(!decoder(json));
    }

    void derivedValues_data()
    {
        QTest::addColumn<QJsonValue>("shots");
        QTest::addColumn<bool>("anyRendering");
        // An invalid QVariant stands for no cover. A QString column could not keep that apart from
        // a cover of empty text, which the last row expects.
        QTest::addColumn<QVariant>("cover");
        QTest::addColumn<qint64>("framesDone");
        QTest::addColumn<qint64>("videosDone");
        QTest::addColumn<bool>("allVideoDone");
        const QVariant none;
        // The counts are written 0LL because a cell must have the column's own type: qint64 is
        // long long, and a plain 0 would be an int.
        QTest::newRow("no shots key") << QJsonValue(QJsonValue::Undefined) << false << none << 0LL << 0LL << false;
        // allVideoDone is false without shots, although a mere search for an unfinished shot would
        // find none.
        QTest::newRow("empty shots") << QJsonValue(QJsonArray {}) << false << none << 0LL << 0LL << false;
        QTest::newRow("all videos done") << QJsonValue(
            QJsonArray { shot("a", "done", "done"), shot("b", "done", "done") })
                                         << false << none << 2LL << 2LL << true;
        // Both frames are done, giving 2, but only shot a has its video, giving 1, so allVideoDone
        // is false.
        QTest::newRow("one video failed")
            << QJsonValue(QJsonArray { shot("a", "done", "done"), shot("b", "done", "failed") }) << false << none << 2LL
            << 1LL << false;
        QTest::newRow("voice absent, frame and video done")
            << QJsonValue(QJsonArray { shot("a", "done", "done") }) << false << none << 1LL << 1LL << true;
        // A rendering voice is enough for anyRendering but does not hold back allVideoDone, so
        // both are true.
        QTest::newRow("voice rendering") << QJsonValue(
            QJsonArray { edited(shot("a", "done", "done"), { { "voiceStatus", "rendering" } }) })
                                         << true << none << 1LL << 1LL << true;
        QTest::newRow("video rendering") << QJsonValue(QJsonArray { shot("a", "done", "rendering") }) << true << none
                                         << 1LL << 0LL << false;
        // Statuses are matched with their case: Rendering is not rendering and DONE is not done.
        QTest::newRow("capitals match nothing")
            << QJsonValue(QJsonArray { shot("a", "Rendering", "DONE") }) << false << none << 0LL << 0LL << false;
        // Shot a has no frameUrl and is passed over. b has one, and since empty text counts as
        // present the cover is "" and not /c.png. The frames of b and c are done, which gives 2.
        QTest::newRow("cover: first shot carrying a frameUrl, empty text included") << QJsonValue(
            QJsonArray { shot("a", "pending", "pending"), edited(shot("b", "done", "pending"), { { "frameUrl", "" } }),
                edited(shot("c", "done", "pending"), { { "frameUrl", "/c.png" } }) })
                                                                                    << false << QVariant(QString(""))
                                                                                    << 2LL << 0LL << false;
    }

    void derivedValues()
    {
        QFETCH(QJsonValue, shots);
        QFETCH(bool, anyRendering);
        QFETCH(QVariant, cover);
        QFETCH(qint64, framesDone);
        QFETCH(qint64, videosDone);
        QFETCH(bool, allVideoDone);
        const DramaProject p = decodedProject(shots);
        QCOMPARE(p.anyRendering(), anyRendering);
        QCOMPARE(p.coverFrameUrl(), cover.isValid() ? std::optional<QString>(cover.toString()) : std::nullopt);
        QCOMPARE(p.frameDoneCount(), framesDone);
        QCOMPARE(p.videoDoneCount(), videosDone);
        QCOMPARE(p.allVideoDone(), allVideoDone);
    }

    void catalogLabels_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("label");
        QTest::newRow("draft") << "draft"
                               << "草稿";
        QTest::newRow("boarding") << "boarding"
                                  << "分镜就绪";
        QTest::newRow("shooting") << "shooting"
                                  << "拍摄中";
        QTest::newRow("done") << "done"
                              << "已完成";
        // A status the table lacks is returned as its own label. A capital letter is enough to
        // miss the table, and empty text stays empty.
        QTest::newRow("outside the table") << "archived"
                                           << "archived";
        QTest::newRow("capitalised") << "Done"
                                     << "Done";
        QTest::newRow("empty") << ""
                               << "";
    }

    void catalogLabels()
    {
        QFETCH(QString, status);
        QFETCH(QString, label);
        QCOMPARE(DramaCatalog::statusLabel(status), label);
    }

    void catalogChoices()
    {
        QCOMPARE(DramaCatalog::voiceLabel("male_deep"), QStringLiteral("低沉男"));
        // Unlike statusLabel, voiceLabel does not echo an unknown key but falls back to a fixed
        // label.
        QCOMPARE(DramaCatalog::voiceLabel("robot"), QStringLiteral("旁白"));
        // The outer parentheses keep the macro from splitting the braced list at its commas. The
        // order of the styles is compared too.
        QCOMPARE(DramaCatalog::styles(), (QStringList { "日系动画", "国风水墨", "写实电影", "赛博朋克", "像素风" }));
        QCOMPARE(DramaCatalog::episodeSecOptions(), (QList<qint64> { 5, 10 }));
        QCOMPARE(DramaCatalog::voicePresets().size(), 4);
        QCOMPARE(DramaCatalog::voicePresets().at(1).first, QStringLiteral("female_young"));
    }

    void bodiesLeaveAbsentFieldsOut()
    {
        DramaProjectCreateBody create;
        // A null QString that has been set is still a value and is written as "", while optional
        // fields that were not set are left out.
        create.title = QString();
        create.episodeSec = 5;
        create.voicePreset = "narrator";
        QCOMPARE(Json::encode(create), object(R"({"title":"","episodeSec":5,"voicePreset":"narrator"})"));

        DramaShotPatchBody move;
        move.order = 3;
        QCOMPARE(Json::encode(move), object(R"({"order":3})"));

        DramaShotsCreateBody add;
        // The two members given as nullopt must be missing from the shot object, not written as
        // null.
        add.shots = { DramaShotInput { "雨", std::nullopt, std::nullopt } };
        QCOMPARE(Json::encode(add), object(R"({"shots":[{"sceneDesc":"雨"}]})"));
        // A default compose body is not empty: both switches start as true and are written out.
        QCOMPARE(Json::encode(DramaComposeBody {}), object(R"({"transition":true,"titleCards":true})"));
        QCOMPARE(Json::encode(DramaEmptyBody {}), QJsonObject {});
    }

    void replacingKeepsWhatIsNotGiven()
    {
        DramaProject p = decodedProject(QJsonArray {});
        p.episodeUrl = QStringLiteral("/old.mp4");
        // A null QString counts as not given, so the old URL stays; passing one cannot clear the
        // field.
        QCOMPARE(p.replacing(std::nullopt, QString()).episodeUrl, std::optional<QString>("/old.mp4"));
        QCOMPARE(p.replacing(std::nullopt, std::nullopt).status, QStringLiteral("shooting"));
        // With both arguments given, status and episodeUrl change and the title is carried over
        // from p.
        const DramaProject done = p.replacing(QStringLiteral("done"), QStringLiteral("demo://episode/p"));
        QCOMPARE(done.status, QStringLiteral("done"));
        QCOMPARE(done.episodeUrl, std::optional<QString>("demo://episode/p"));
        QCOMPARE(done.title, p.title);
    }
};

SORVEX_TEST_MAIN(ModelsDramaTest)
#include "tst_models_drama.moc"
