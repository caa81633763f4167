/*
 * Pins the preset industries and the per-slug tables of style chips, negative prompts and prompt
 * placeholders. The slug is the key that ties a preset to its rows, so the first test walks the
 * presets and looks each one up in the tables. The other tests use a slug without rows to show
 * what lookups and promptPlaceholder do then.
 */
#include "TestMain.h"

#include "Core/Models/IndustryCatalog.h"

// Lets Qt's meta-type system carry the optional, so that it can be a test data column read back by
// QFETCH.
Q_DECLARE_METATYPE(std::optional<QString>)

class IndustryCatalogTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void demoPresets()
    {
        const QList<NRIndustry>& presets = IndustryCatalog::demoIndustries();
        QCOMPARE(presets.size(), 8);
        QStringList slugs;
        for (const NRIndustry& industry : presets) {
            slugs.append(industry.slug);
            QVERIFY(!industry.heroTitle && !industry.heroSub);
            QVERIFY(industry.painPoints.isEmpty() && industry.faqs.isEmpty());
            // Every preset has a row in each table.
            QCOMPARE(IndustryCatalog::styleChips().value(industry.slug).size(), 4);
            QVERIFY(IndustryCatalog::negativePrompts().contains(industry.slug));
            QVERIFY(IndustryCatalog::promptPlaceholders().value(industry.slug).startsWith(u"试试："));
            // The placeholder table wins over the tagline.
            QCOMPARE(IndustryCatalog::promptPlaceholder(industry),
                IndustryCatalog::promptPlaceholders().value(industry.slug));
        }
        // The order is part of the contract: the index checks below rely on food at 1, media at 2
        // and crossborder at 3.
        QCOMPARE(slugs,
            QStringList(
                { "ecommerce", "food", "media", "crossborder", "beauty", "education", "realestate", "fashion" }));
        const NRIndustry& media = presets.at(2);
        QCOMPARE(media.name, QString::fromUtf16(u"自媒体\u00B7小红书"));
        QCOMPARE(media.presetModel, std::optional<QString>(QStringLiteral("seedream-lite")));
        QCOMPARE(presets.at(1).templateCount, 13);
        QCOMPARE(presets.at(3).nameEn, std::optional<QString>(QStringLiteral("X-BORDER")));
        QCOMPARE(IndustryCatalog::styleChips().value(QStringLiteral("crossborder")),
            QStringList({ "白底主图", "A+场景图", "促销Banner", "多站点改版" }));
        QCOMPARE(IndustryCatalog::negativePrompts().value(QStringLiteral("fashion")),
            QStringLiteral("肢体畸形、布料塑料感、色差严重、模糊"));
    }

    void unknownSlugHasNoRows()
    {
        const QString slug = QStringLiteral("pets");
        QVERIFY(!IndustryCatalog::styleChips().contains(slug));
        QVERIFY(!IndustryCatalog::negativePrompts().contains(slug));
        QVERIFY(!IndustryCatalog::promptPlaceholders().contains(slug));
        // Slugs are looked up case-sensitively: "ecommerce" has rows, "Ecommerce" has none.
        QVERIFY(!IndustryCatalog::styleChips().contains(QStringLiteral("Ecommerce")));
    }

    void placeholderFallbacks_data()
    {
        QTest::addColumn<std::optional<QString>>("tagline");
        QTest::addColumn<std::optional<QString>>("heroSub");
        QTest::addColumn<QString>("placeholder");
        const std::optional<QString> none;
        QTest::newRow("tagline") << std::optional<QString>("萌宠写真") << std::optional<QString>("副标题")
                                 << "试试：萌宠写真";
        // Only an empty tagline is passed over. A single space is used as it stands, giving the
        // prefix followed by that space.
        QTest::newRow("blank tagline is kept") << std::optional<QString>(" ") << none << "试试： ";
        QTest::newRow("empty tagline, hero sub")
            << std::optional<QString>("") << std::optional<QString>("副标题") << "试试：副标题";
        QTest::newRow("neither") << none << none << "试试：描述你的宠物场景";
        // Present but empty strings behave like absent ones, so the text falls through tagline and
        // hero sub to the sentence built around the industry's name.
        QTest::newRow("both empty") << std::optional<QString>("") << std::optional<QString>("")
                                    << "试试：描述你的宠物场景";
    }
    void placeholderFallbacks()
    {
        QFETCH(std::optional<QString>, tagline);
        QFETCH(std::optional<QString>, heroSub);
        QFETCH(QString, placeholder);
        // "pets" has no row in the placeholder table, which would otherwise win, so the fallbacks
        // are reached. The name 宠物 reappears in the last fallback, 描述你的宠物场景.
        NRIndustry industry { .slug = QStringLiteral("pets"), .name = QStringLiteral("宠物") };
        industry.tagline = tagline;
        industry.heroSub = heroSub;
        QCOMPARE(IndustryCatalog::promptPlaceholder(industry), placeholder);
    }
};

SORVEX_TEST_MAIN(IndustryCatalogTest)
#include "tst_industry_catalog.moc"
