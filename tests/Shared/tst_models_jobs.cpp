/*
 * Checks the records of image and video jobs: how they decode singly, in lists and as submit
 * results, and what status text and aspect ratio they derive. Full records show that each kind of
 * field is read, minimal ones show what may be missing, and a table of altered records shows what
 * is refused. The derived values are tested on default-built records with a single field set, so
 * they do not depend on decoding.
 */
#include "TestMain.h"

#include "../fixtures/models/DecodeSupport.h"
#include "Shared/APIModels.h"

using namespace DecodeSupport;

namespace {
// Given to edited(), this takes the key out of the object, while QJsonValue::Null keeps the key
// with a null value.
const QJsonValue kRemove = DecodeSupport::dropKey;

// The raw string keeps its backslashes, so the JSON parser receives the escaped slashes in the
// second image address and must turn them into plain ones. The nested futureField must not disturb
// decoding.
QJsonObject fullGeneration()
{
    return object(R"({"id":"g1","status":"succeeded","provider":"p","model":"seedream-lite","prompt":"猫",
        "negativePrompt":"模糊","size":"1536x1024","mode":"text2image","n":2,"demo":false,"isPublic":true,
        "watermarkOff":false,"images":["/media/a.png","https:\/\/cdn.example\/b.png"],"thumbUrl":"/t.png",
        "creditsCost":20,"error":"x","moderated":false,"createdAt":"2026-01-01T00:00:00Z",
        "updatedAt":"2026-01-01T00:00:05Z","futureField":{"nested":[1,2]}})");
}

// Has an empty images list because the key is required even for a queued job; the first row of
// rejects_data takes it away.
QJsonObject minimalGeneration()
{
    return object(R"({"id":"g2","status":"queued","model":"seedream-pro","prompt":"p","size":"1024x1024","n":1,
        "images":[]})");
}

QJsonObject fullVideo()
{
    return object(R"({"id":"v1","status":"processing","provider":"p","model":"seedance-2.5","prompt":"海浪",
        "mode":"image2video","firstFrameUrl":"/f.png","lastFrameUrl":"/l.png","duration":5,"ratio":"9:16",
        "resolution":"720p","videoUrl":"/v.mp4","thumbUrl":"/t.png","creditsCost":225,"error":"e","demo":true,
        "isPublic":false,"createdAt":"c","updatedAt":"u","unknown":null})");
}

QJsonObject minimalVideo()
{
    return object(R"({"id":"v2","status":"queued","model":"m","prompt":"p","duration":10,"ratio":"16:9",
        "resolution":"1080p"})");
}
} // namespace

class ModelsJobsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void completeRecordsDecode()
    {
        const auto g = decodeData<Generation>(fullGeneration());
        QVERIFY(g);
        QCOMPARE(g->id, QStringLiteral("g1"));
        QCOMPARE(g->provider, std::optional<QString>(QStringLiteral("p")));
        QCOMPARE(g->negativePrompt, std::optional<QString>(QStringLiteral("模糊")));
        QCOMPARE(g->n, 2);
        QCOMPARE(g->isPublic, std::optional<bool>(true));
        // Compared with an optional holding false, so a field that was lost in decoding would not
        // pass as false.
        QCOMPARE(g->watermarkOff, std::optional<bool>(false));
        QCOMPARE(
            g->images, QStringList({ QStringLiteral("/media/a.png"), QStringLiteral("https://cdn.example/b.png") }));
        QCOMPARE(g->creditsCost, std::optional<qint64>(20));
        QCOMPARE(g->moderated, std::optional<bool>(false));
        QCOMPARE(g->updatedAt, std::optional<QString>(QStringLiteral("2026-01-01T00:00:05Z")));

        const auto v = decodeData<VideoTask>(fullVideo());
        QVERIFY(v);
        QCOMPARE(v->duration, 5);
        QCOMPARE(v->lastFrameUrl, std::optional<QString>(QStringLiteral("/l.png")));
        QCOMPARE(v->videoUrl, std::optional<QString>(QStringLiteral("/v.mp4")));
        QCOMPARE(v->demo, std::optional<bool>(true));

        // creditsFrozen and demo are required in a submit result, unlike creditsCost and demo in
        // the job records, which may be absent.
        const auto s = decodeData<SubmitResult>(
            object(R"({"generationId":"g","status":"queued","creditsFrozen":30,"demo":false,"identityAnchor":"a"})"));
        QVERIFY(s);
        QCOMPARE(s->creditsFrozen, 30);
        QCOMPARE(s->identityAnchor, std::optional<QString>(QStringLiteral("a")));

        const auto vs = decodeData<VideoSubmitResult>(
            object(R"({"videoTaskId":"v","status":"queued","creditsFrozen":225,"demo":true,"degradeNote":"降级"})"));
        QVERIFY(vs);
        QCOMPARE(vs->degradeNote, std::optional<QString>(QStringLiteral("降级")));
    }

    void optionalFieldsMayBeAbsentOrNull()
    {
        // No field of a job has a default: absent optionals stay absent.
        const auto g = decodeData<Generation>(edited(minimalGeneration(), { { "thumbUrl", QJsonValue::Null } }));
        QVERIFY(g);
        // Each ! tests for a missing value, so a demo or isPublic that had been filled in with
        // false would fail here.
        QVERIFY(!g->provider && !g->demo && !g->isPublic && !g->watermarkOff && !g->creditsCost && !g->thumbUrl);
        QVERIFY(g->images.isEmpty());
        const auto v = decodeData<VideoTask>(minimalVideo());
        QVERIFY(v);
        QVERIFY(!v->videoUrl && !v->demo && !v->creditsCost);
    }

    // A total of 3 with two jobs in the list is accepted, since total is not checked against the
    // list's length.
    void listsDecode()
    {
        const QJsonObject list { { "total", 3 },
            { "generations", QJsonArray { fullGeneration(), minimalGeneration() } } };
        const auto generations = decodeData<GenerationListResponse>(list);
        QVERIFY(generations);
        QCOMPARE(generations->total, 3);
        QCOMPARE(generations->generations.size(), 2);
        QCOMPARE(generations->generations[1].id, QStringLiteral("g2"));

        // An empty list is a valid reply, but the key itself has to be there.
        const auto videos
            = decodeData<VideoListResponse>(QJsonObject { { "total", 0 }, { "videoTasks", QJsonArray {} } });
        QVERIFY(videos);
        QVERIFY(videos->videoTasks.isEmpty());
    }

    // Each row departs from a decodable record in one place, so the refusal can be traced to that
    // place. The column holds an object, which converts to the QJsonValue the decoder takes.
    void rejects_data()
    {
        QTest::addColumn<Decoder>("decoder");
        QTest::addColumn<QJsonObject>("json");
        const Decoder gen = &decodes<Generation>;
        const Decoder video = &decodes<VideoTask>;
        QTest::newRow("job without images, even while running")
            << gen << edited(minimalGeneration(), { { "images", kRemove } });
        QTest::newRow("job with null id") << gen << edited(minimalGeneration(), { { "id", QJsonValue::Null } });
        QTest::newRow("n as a string") << gen << edited(minimalGeneration(), { { "n", "1" } });
        // A count has to be a whole number: 1.5 is neither rounded nor cut off.
        QTest::newRow("n as a fraction") << gen << edited(minimalGeneration(), { { "n", 1.5 } });
        // One wrong element spoils the list, even though "/a" before it is fine.
        QTest::newRow("image location not a string")
            << gen << edited(minimalGeneration(), { { "images", QJsonArray { "/a", 3 } } });
        // Being optional allows a field to be missing or null, not to have another type. The text
        // "true" is therefore refused for isPublic.
        QTest::newRow("optional of another type") << gen << edited(minimalGeneration(), { { "isPublic", "true" } });
        QTest::newRow("optional count as a string") << gen << edited(minimalGeneration(), { { "creditsCost", "20" } });
        QTest::newRow("video without ratio") << video << edited(minimalVideo(), { { "ratio", kRemove } });
        QTest::newRow("video duration as a string") << video << edited(minimalVideo(), { { "duration", "5" } });
        QTest::newRow("video url of another type")
            << video << edited(minimalVideo(), { { "videoUrl", QJsonArray {} } });
        QTest::newRow("submit without demo")
            << Decoder(&decodes<SubmitResult>) << object(R"({"generationId":"g","status":"queued","creditsFrozen":1})");
        QTest::newRow("video submit frozen as text")
            << Decoder(&decodes<VideoSubmitResult>)
            << object(R"({"videoTaskId":"v","status":"queued","creditsFrozen":"1","demo":false})");
        // The first job is intact and total matches the two entries, so the missing prompt in the
        // second job is what fails the reply.
        QTest::newRow("one bad job fails the list")
            << Decoder(&decodes<GenerationListResponse>)
            << QJsonObject { { "total", 2 },
                   { "generations",
                       QJsonArray { minimalGeneration(), edited(minimalGeneration(), { { "prompt", kRemove } }) } } };
        QTest::newRow("list without total")
            << Decoder(&decodes<VideoListResponse>) << QJsonObject { { "videoTasks", QJsonArray { minimalVideo() } } };
        // Null is accepted in place of an optional field, but not as an element of a list of
        // records.
        QTest::newRow("null element fails the list")
            << Decoder(&decodes<VideoListResponse>)
            << QJsonObject { { "total", 1 }, { "videoTasks", QJsonArray { minimalVideo(), QJsonValue::Null } } };
    }
    void rejects()
    {
        QFETCH(Decoder, decoder);
        QFETCH(QJsonObject, json);
        QVERIFY(!decoder(json));
    }

    // Known words are translated by exact match. Anything else comes back unchanged, so a status
    // that is not in the table still shows something.
    void statusText_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("queued") << "queued"
                                << "排队中";
        QTest::newRow("rendering") << "rendering"
                                   << "成像中";
        QTest::newRow("processing") << "processing"
                                    << "处理中";
        QTest::newRow("succeeded") << "succeeded"
                                   << "已完成";
        QTest::newRow("failed") << "failed"
                                << "失败";
        QTest::newRow("capitalised word shows as sent") << "Queued"
                                                        << "Queued";
        // The leading space is neither trimmed for matching nor removed from the shown text.
        QTest::newRow("padded word shows as sent") << " failed"
                                                   << " failed";
        QTest::newRow("unknown word") << "cancelled"
                                      << "cancelled";
    }
    void statusText()
    {
        QFETCH(QString, status);
        QFETCH(QString, text);
        Generation g;
        g.status = status;
        QCOMPARE(g.statusText(), text);
    }

    // The size is split at "x", and width divided by height counts only if exactly two usable
    // positive numbers remain and the quotient is finite. In other cases the ratio is 1.0, so a
    // layout never receives zero, a negative value or infinity from these inputs.
    void aspectRatio_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<double>("ratio");
        QTest::newRow("landscape") << "1536x1024" << 1.5;
        QTest::newRow("square") << "1024x1024" << 1.0;
        // The empty piece between the two letters is ignored, which leaves 1536 / 1024 = 1.5.
        QTest::newRow("doubled x still splits") << "1536xx1024" << 1.5;
        QTest::newRow("fractions") << "1.5x0.5" << 3.0;
        QTest::newRow("upper-case X does not split") << "1024X1024" << 1.0;
        QTest::newRow("zero height") << "1024x0" << 1.0;
        QTest::newRow("zero width") << "0x1024" << 1.0;
        QTest::newRow("negative width") << "-3x4" << 1.0;
        QTest::newRow("negative height") << "3x-4" << 1.0;
        QTest::newRow("not finite") << "infxnan" << 1.0;
        QTest::newRow("infinite width") << "infx2" << 1.0;
        // Both numbers are finite and positive, but 1e308 / 1e-308 exceeds the range of a double.
        // The quotient needs its own check besides those on the parts.
        QTest::newRow("quotient overflows") << "1e308x1e-308" << 1.0;
        QTest::newRow("no digits") << "wide" << 1.0;
        // Three usable numbers are too many; the first two are not picked out.
        QTest::newRow("three numbers") << "3x2x1" << 1.0;
        QTest::newRow("one number") << "2048x" << 1.0;
        // Pieces that do not parse are dropped before the numbers are counted. "abc" goes, 3 and 2
        // remain, and the result is 1.5.
        QTest::newRow("unparsable piece dropped") << "3xabcx2" << 1.5;
        // The pieces "3 " and " 2" are not trimmed, so neither parses and no number is left.
        QTest::newRow("spaces do not parse") << "3 x 2" << 1.0;
        QTest::newRow("empty") << "" << 1.0;
    }
    void aspectRatio()
    {
        QFETCH(QString, size);
        QFETCH(double, ratio);
        Generation g;
        g.size = size;
        QCOMPARE(g.aspectRatio(), ratio);
    }

    // Video ratios are split at ":" and fall back to 16:9, about 1.78, where image sizes fall back
    // to 1.0. Otherwise the rules are alike: "9:16" gives 9 / 16 = 0.5625, while zero, negative,
    // non-finite or surplus parts give the fallback.
    void videoAspectRatio_data()
    {
        QTest::addColumn<QString>("ratio");
        QTest::addColumn<double>("value");
        const double wide = 16.0 / 9.0;
        QTest::newRow("portrait") << "9:16" << 0.5625;
        QTest::newRow("square") << "1:1" << 1.0;
        QTest::newRow("hyphen does not split") << "16-9" << wide;
        QTest::newRow("empty") << "" << wide;
        QTest::newRow("zero") << "0:1" << wide;
        QTest::newRow("negative") << "-16:9" << wide;
        QTest::newRow("not finite") << "inf:nan" << wide;
        QTest::newRow("three parts") << "1:2:3" << wide;
    }
    void videoAspectRatio()
    {
        QFETCH(QString, ratio);
        QFETCH(double, value);
        // Only ratio is set: a video's shape comes from that text, not from its resolution.
        VideoTask v;
        v.ratio = ratio;
        QCOMPARE(v.aspectRatio(), value);
    }
};

SORVEX_TEST_MAIN(ModelsJobsTest)
#include "tst_models_jobs.moc"
