/*
 * Checks the decoding of gallery pages, the personal feed, like results, prompt cards and
 * industries, along with the aspect ratio and title a prompt card derives for display. Small
 * builders supply a full or minimal record and wrap records in a page; tests then alter single
 * keys with edited(). Accepted replies are read field by field, while the refused ones share a
 * table in which each row names its own decoder.
 */
#include "TestMain.h"

#include "../fixtures/models/DecodeSupport.h"
#include "Shared/APIModels.h"

// Makes the optional known to Qt's meta-type system so that displayTitle can use it as a table
// column. The macro has to stand outside any namespace and before the first use of the type.
Q_DECLARE_METATYPE(std::optional<QString>)

using namespace DecodeSupport;

namespace {
QJsonObject fullWork()
{
    return object(R"({"id":"w1","num":42,"title":"晨光","prompt":"一瓶精华液","model":"seedream-pro",
        "size":"1024x1360","images":["/a.png"],"thumb":"/t.png","demo":false,"author":"阿澜","authorAvatar":"/av.png",
        "createdAt":"2026-01-01T00:00:00Z","authorPath":"/u/1","likeCount":7,"likedByMe":true,"tags":["x"]})");
}

// Leaves out images, likeCount and likedByMe, which have defaults, as well as the plain optionals.
// It is the base for most refused gallery rows, so the altered key is the only reason to fail.
QJsonObject minimalWork()
{
    return object(R"({"id":"w2","prompt":"p","model":"seedream-lite","size":"1024x1024"})");
}

// total stays at 100 whatever works holds: the decoder does not compare it with the list length.
QJsonObject galleryPage(const QJsonArray& works)
{
    return QJsonObject { { "total", 100 }, { "page", 2 }, { "pageSize", 20 }, { "hasMore", true }, { "works", works } };
}

// size is square while ratio says 3:4, so the two disagree within one valid card.
QJsonObject card()
{
    return object(R"({"id":"c1","title":"标题","prompt":"p","engine":"引擎","model":"seedream-lite","size":"1024x1024",
        "ratio":"3:4","thumb":"/t.png","demo":true,"author":"a","createdAt":"c"})");
}

QJsonObject promptPage(const QJsonArray& prompts)
{
    return QJsonObject { { "total", 1 }, { "page", 1 }, { "pageSize", 20 }, { "hasMore", false },
        { "prompts", prompts } };
}

QJsonObject industry()
{
    return object(R"({"slug":"pets","name":"宠物","nameEn":"PETS","tagline":"t","heroTitle":"h","heroSub":"s",
        "painPoints":["贵","慢"],"faqs":[{"q":"问","a":"答"}],"presetSize":"1024x1024","presetModel":"seedream-pro",
        "templateCount":4})");
}
} // namespace

class ModelsGalleryTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void galleryDecodes()
    {
        const auto page = decodeData<GalleryResponse>(galleryPage({ fullWork(), minimalWork() }));
        QVERIFY(page);
        QCOMPARE(page->page, 2);
        QVERIFY(page->hasMore);
        const GalleryWork& full = page->works.at(0);
        QCOMPARE(full.num, std::optional<qint64>(42));
        QCOMPARE(full.author, std::optional<QString>(QStringLiteral("阿澜")));
        QCOMPARE(full.authorPath, std::optional<QString>(QStringLiteral("/u/1")));
        QCOMPARE(full.likeCount, 7);
        QVERIFY(full.likedByMe);
        QCOMPARE(full.aspectRatio(), 1024.0 / 1360.0);

        // Absent images, likes and liked take their defaults; other optionals stay absent.
        const GalleryWork& minimal = page->works.at(1);
        QVERIFY(minimal.images.isEmpty());
        QCOMPARE(minimal.likeCount, 0);
        QVERIFY(!minimal.likedByMe);
        // For an optional, ! asks whether a value is missing. !minimal.demo thus means that demo
        // was not sent, not that it was false.
        QVERIFY(!minimal.num && !minimal.title && !minimal.thumb && !minimal.demo && !minimal.createdAt);

        // Null has to act like a missing key for the fields with defaults, instead of failing the
        // record.
        const auto nulls = decodeData<GalleryWork>(edited(minimalWork(),
            { { "images", QJsonValue::Null }, { "likeCount", QJsonValue::Null }, { "likedByMe", QJsonValue::Null } }));
        QVERIFY(nulls);
        QCOMPARE(nulls->likeCount, 0);

        const auto feed = decodeData<GalleryForYouResponse>(QJsonObject {
            { "mode", "personal" }, { "profileHint", "多点赞" }, { "works", QJsonArray { minimalWork() } } });
        QVERIFY(feed);
        QCOMPARE(feed->mode, QStringLiteral("personal"));
        QVERIFY(!feed->profileSummary);
        QCOMPARE(feed->profileHint, std::optional<QString>(QStringLiteral("多点赞")));

        // The first check is that decoding worked, the second reads the flag. A liked of false is
        // a valid answer and must not be mistaken for a failure.
        const auto like = decodeData<GalleryLikeResult>(object(R"({"liked":false,"likeCount":0})"));
        QVERIFY(like);
        QVERIFY(!like->liked);
    }

    void promptsAndIndustriesDecode()
    {
        // The second card has only id, prompt, model and size, so the page must accept it with the
        // remaining fields absent.
        const auto page = decodeData<PromptLibraryResponse>(
            promptPage({ card(), object(R"({"id":"c2","prompt":"p","model":"m","size":"1x1"})") }));
        QVERIFY(page);
        QCOMPARE(page->prompts.size(), 2);
        QCOMPARE(page->prompts[0].engine, std::optional<QString>(QStringLiteral("引擎")));
        QCOMPARE(page->prompts[0].ratio, std::optional<QString>(QStringLiteral("3:4")));
        QVERIFY(!page->prompts[1].title && !page->prompts[1].demo);

        const auto industries = decodeData<IndustriesResponse>(
            QJsonObject { { "industries", QJsonArray { industry(), object(R"({"slug":"a","name":"乙"})") } } });
        QVERIFY(industries);
        const NRIndustry& full = industries->industries.at(0);
        QCOMPARE(full.painPoints, QStringList({ "贵", "慢" }));
        QCOMPARE(full.faqs, QList<NRIndustryFAQ>({ { QStringLiteral("问"), QStringLiteral("答") } }));
        QCOMPARE(full.templateCount, 4);
        // Missing lists become empty and a missing templateCount becomes 0, whereas the texts
        // checked below stay absent.
        const NRIndustry& bare = industries->industries.at(1);
        QVERIFY(bare.painPoints.isEmpty() && bare.faqs.isEmpty());
        QCOMPARE(bare.templateCount, 0);
        QVERIFY(!bare.nameEn && !bare.tagline && !bare.presetModel);

        // Equality covers every field, lists in order.
        NRIndustry other = full;
        QCOMPARE(other, full);
        other.painPoints = { QStringLiteral("慢"), QStringLiteral("贵") };
        QVERIFY(other != full);
    }

    // Decoder is a column of its own, so a single table can cover several reply types. Each row
    // must be refused as a whole.
    void rejects_data()
    {
        QTest::addColumn<Decoder>("decoder");
        QTest::addColumn<QJsonValue>("json");
        const Decoder gallery = &decodes<GalleryResponse>;
        // An intact work comes first, so the row also shows that the good part of a page is not
        // kept.
        QTest::newRow("like count as a string fails the page")
            << gallery << QJsonValue(galleryPage({ fullWork(), edited(minimalWork(), { { "likeCount", "3" } }) }));
        QTest::newRow("work without prompt fails the page")
            << gallery << QJsonValue(galleryPage({ edited(minimalWork(), { { "prompt", dropKey } }) }));
        // A default replaces only a missing or null value. A string where a list belongs is still
        // an error.
        QTest::newRow("defaulted images of another type")
            << gallery << QJsonValue(galleryPage({ edited(minimalWork(), { { "images", "/a.png" } }) }));
        // The number 1 is not taken for true.
        QTest::newRow("liked as a number")
            << gallery << QJsonValue(galleryPage({ edited(minimalWork(), { { "likedByMe", 1 } }) }));
        QTest::newRow("page without hasMore")
            << gallery << QJsonValue(edited(galleryPage({}), { { "hasMore", dropKey } }));
        // The explicit Decoder(...) gives the column its exact type, which Qt Test checks against
        // the one declared in addColumn.
        QTest::newRow("feed without mode")
            << Decoder(&decodes<GalleryForYouResponse>) << QJsonValue(QJsonObject { { "works", QJsonArray {} } });
        QTest::newRow("like result without count")
            << Decoder(&decodes<GalleryLikeResult>) << QJsonValue(object(R"({"liked":true})"));
        QTest::newRow("card without size") << Decoder(&decodes<PromptLibraryResponse>)
                                           << QJsonValue(promptPage({ edited(card(), { { "size", dropKey } }) }));
        QTest::newRow("card title as a number") << Decoder(&decodes<PromptLibraryResponse>)
                                                << QJsonValue(promptPage({ edited(card(), { { "title", 1 } }) }));
        const Decoder industries = &decodes<IndustriesResponse>;
        // The broken entry is an FAQ within an industry within the list, and the failure has to
        // travel up through all three.
        QTest::newRow("FAQ without an answer fails the reply")
            << industries
            << QJsonValue(QJsonObject { { "industries",
                   QJsonArray { edited(industry(), { { "faqs", QJsonArray { QJsonObject { { "q", "问" } } } } }) } } });
        QTest::newRow("template count as a string")
            << industries
            << QJsonValue(
                   QJsonObject { { "industries", QJsonArray { edited(industry(), { { "templateCount", "4" } }) } } });
        QTest::newRow("industry without name")
            << industries
            << QJsonValue(QJsonObject { { "industries", QJsonArray { edited(industry(), { { "name", dropKey } }) } } });
        // A single industry object is not accepted as a list of one.
        QTest::newRow("industries not a list")
            << industries << QJsonValue(QJsonObject { { "industries", industry() } });
    }
    void rejects()
    {
        QFETCH(Decoder, decoder);
        QFETCH(QJsonValue, json);
        QVERIFY(!decoder(json));
    }

    // The ratio comes from size alone: "1024x1024" gives 1.0 although the ratio text says 3:4, and
    // "1536x1024" gives 1.5. A size of "0x0" cannot be divided and falls back to 1.0.
    void promptCardAspectRatioIgnoresRatioText()
    {
        PromptCard c { .size = QStringLiteral("1024x1024"), .ratio = QStringLiteral("3:4") };
        QCOMPARE(c.aspectRatio(), 1.0);
        c.size = QStringLiteral("1536x1024");
        QCOMPARE(c.aspectRatio(), 1.5);
        c.size = QStringLiteral("0x0");
        QCOMPARE(c.aspectRatio(), 1.0);
    }

    void displayTitle_data()
    {
        QTest::addColumn<std::optional<QString>>("title");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("shown");
        // Thirty characters of one UTF-16 unit each, so left(24) below really is the first 24
        // characters.
        const QString thirty = QString::fromUtf16(u"一二三四五六七八九十甲乙丙丁戊己庚辛壬癸子丑寅卯辰巳午未申酉");
        QTest::newRow("title") << std::optional<QString>("标题") << "prompt"
                               << "标题";
        // Only an empty or absent title gives way to the prompt. Two spaces count as a title and
        // are shown untrimmed.
        QTest::newRow("blank title counts") << std::optional<QString>("  ") << "prompt"
                                            << "  ";
        // Trimming comes before counting. Otherwise the two spaces and the line break in front
        // would use up 3 of the 24 places.
        QTest::newRow("empty title: 24 characters of the trimmed prompt")
            << std::optional<QString>("") << QStringLiteral("  \n") + thirty << thirty.left(24);
        QTest::newRow("short prompt whole") << std::optional<QString>() << " 海边日落 \n"
                                            << "海边日落";
        QTest::newRow("absent title, empty prompt") << std::optional<QString>() << ""
                                                    << "";
        // Emoji made of several code points count as one character each.
        const QString family = QString::fromUtf16(u"\U0001F468\u200D\U0001F469\u200D\U0001F467");
        // One family is 8 UTF-16 units: three surrogate pairs and two joiners. Thirty of them must
        // be cut to 24 families, or 192 units; cutting at 24 units would leave just three.
        QTest::newRow("emoji count as one") << std::optional<QString>() << family.repeated(30) << family.repeated(24);
    }
    void displayTitle()
    {
        QFETCH(std::optional<QString>, title);
        QFETCH(QString, prompt);
        QFETCH(QString, shown);
        PromptCard c { .id = QStringLiteral("c"), .title = title, .prompt = prompt };
        QCOMPARE(c.displayTitle(), shown);
    }
};

SORVEX_TEST_MAIN(ModelsGalleryTest)
#include "tst_models_gallery.moc"
