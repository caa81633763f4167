/*
 * Pins the image engines: their raw ids, the sizes each offers, and what a generation costs.
 * Ratios, clarities and the ratio label are compared with the size tables, and NRPricing::isHiRes
 * is checked against the clarity of each table row. That same high-resolution test decides a
 * surcharge in the estimate, so a change to a size table or to isHiRes can move prices.
 */
#include "TestMain.h"

#include "Core/Models/ModelCatalog.h"

#include <limits>

Q_DECLARE_METATYPE(NRModel)

class ModelCatalogTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void engines()
    {
        QCOMPARE(
            NRModel::allCases(), QList<NRModel>({ NRModel::seedreamLite, NRModel::seedreamPro, NRModel::gptImage }));
        for (const NRModel model : NRModel::allCases())
            QCOMPARE(NRModel::fromRawValue(model.rawValue()), std::optional<NRModel>(model));
        // The enumerator has no methods of its own, so it is wrapped in an NRModel first.
        QCOMPARE(NRModel(NRModel::gptImage).rawValue(), QStringLiteral("gpt-image-2.5"));
        // Parsing a raw id is exact, with no aliases and no case folding, so stored ids have to
        // keep their spelling.
        QVERIFY(!NRModel::fromRawValue(QStringLiteral("gpt-image")));
        QVERIFY(!NRModel::fromRawValue(QStringLiteral("Seedream-Lite")));
        QVERIFY(!NRModel::fromRawValue(QString()));
    }

    void sizeTables()
    {
        const NRModel lite = NRModel::seedreamLite;
        const NRModel pro = NRModel::seedreamPro;
        const NRModel gpt = NRModel::gptImage;
        // 15 rows are 5 ratios times 3 clarities. The two rows checked by index fit an order of
        // clarity first, then ratio: 0×5+3 is 16:9 in 1K, 2×5+4 is 9:16 in 4K.
        QCOMPARE(lite.sizes().size(), 15);
        QCOMPARE(pro.sizes(), lite.sizes());
        QCOMPARE(
            lite.sizes().at(3), (NRSize { QStringLiteral("1344x768"), QStringLiteral("16:9"), QStringLiteral("1K") }));
        QCOMPARE(lite.sizes().at(14),
            (NRSize { QStringLiteral("2304x4096"), QStringLiteral("9:16"), QStringLiteral("4K") }));
        QCOMPARE(gpt.sizes().size(), 3);
        QCOMPARE(
            gpt.sizes().at(2), (NRSize { QStringLiteral("1024x1536"), QStringLiteral("2:3"), QStringLiteral("high") }));

        // Every seedream ratio comes in each clarity exactly once.
        for (const QString& ratio : lite.ratios()) {
            for (const QString& clarity : lite.clarities()) {
                const auto matches = std::count_if(lite.sizes().begin(), lite.sizes().end(),
                    [&](const NRSize& s) { return s.ratio == ratio && s.clarity == clarity; });
                QCOMPARE(matches, 1);
            }
        }

        QCOMPARE(lite.ratios(), QStringList({ "1:1", "3:4", "4:3", "16:9", "9:16" }));
        QCOMPARE(lite.clarities(), QStringList({ "1K", "2K", "4K" }));
        QCOMPARE(gpt.ratios(), QStringList({ "1:1", "3:2", "2:3" }));
        QCOMPARE(gpt.clarities(), QStringList({ "high" }));
        QCOMPARE(pro.supportedRatiosLabel(), QStringLiteral("1:1 / 3:4 / 4:3 / 16:9 / 9:16"));
        QCOMPARE(gpt.supportedRatiosLabel(), QStringLiteral("仅 1:1 / 3:2 / 2:3"));
    }

    void isHiRes_data()
    {
        QTest::addColumn<QString>("sizeId");
        QTest::addColumn<bool>("hiRes");
        QTest::newRow("2048 square") << "2048x2048" << true;
        QTest::newRow("portrait 2K") << "1440x2560" << true;
        QTest::newRow("1K landscape") << "1344x768" << false;
        QTest::newRow("gpt landscape") << "1536x1024" << false;
        // The longer side decides, not the area: 2047x2047 has more pixels than 1440x2560 above,
        // yet only the latter has a side of at least 2048.
        QTest::newRow("just below") << "2047x2047" << false;
        QTest::newRow("class 2K") << "2K" << true;
        QTest::newRow("class 4K") << "4K" << true;
        QTest::newRow("lower-case class") << "2k" << false;
        QTest::newRow("class 1K") << "1K" << false;
        QTest::newRow("one number") << "2048x" << false;
        // Signs are accepted by the number parser; +2048 reaches the limit and the -1 beside it
        // does no harm.
        QTest::newRow("signed sides") << "+2048x-1" << true;
        QTest::newRow("fraction does not parse") << "2048.0x1024" << false;
        // The second side alone would qualify, so this shows that one side that can't be parsed
        // rejects the whole id.
        QTest::newRow("overflowing side does not parse") << "99999999999999999999x2048" << false;
        QTest::newRow("three numbers") << "4096x4096x1" << false;
    }
    void isHiRes()
    {
        QFETCH(QString, sizeId);
        QFETCH(bool, hiRes);
        QCOMPARE(NRPricing::isHiRes(sizeId), hiRes);
    }

    void everyTableRowMatchesItsClarity()
    {
        for (const NRModel model : NRModel::allCases()) {
            for (const NRSize& size : model.sizes())
                QCOMPARE(NRPricing::isHiRes(size.id), size.clarity == u"2K" || size.clarity == u"4K");
        }
    }

    void pricing_data()
    {
        QTest::addColumn<NRModel>("model");
        QTest::addColumn<QString>("sizeId");
        // A row value must have exactly the column's type, which is why the counts and prices are
        // wrapped in qint64 instead of left as int literals.
        QTest::addColumn<qint64>("n");
        QTest::addColumn<bool>("reference");
        QTest::addColumn<qint64>("estimate");
        QTest::addColumn<QStringList>("notes");
        // (100 base + 10 for the reference) × 4 = 440. The notes list surcharges only, never the
        // base price.
        QTest::newRow("gpt with references") << NRModel(NRModel::gptImage) << "1024x1536" << qint64(4) << true
                                             << qint64(440) << QStringList { "含图生图附加 +10×4" };
        QTest::newRow("lite 4K") << NRModel(NRModel::seedreamLite) << "4096x4096" << qint64(1) << false << qint64(15)
                                 << QStringList { "含高清加价 +5×1" };
        // (15 base + 10 reference + 15 high resolution) × 2 = 80, with the reference note before
        // the resolution note.
        QTest::newRow("pro 2K with references")
            << NRModel(NRModel::seedreamPro) << "2048x2048" << qint64(2) << true << qint64(80)
            << QStringList { "含图生图附加 +10×2", "含高清加价 +15×2" };
        QTest::newRow("1K without references")
            << NRModel(NRModel::seedreamPro) << "1024x1024" << qint64(3) << false << qint64(45) << QStringList {};
        // A count below one is raised to one in the price and in the notes alike: (100 + 10 + 50)
        // × 1 = 160.
        QTest::newRow("zero count prices one") << NRModel(NRModel::gptImage) << "2K" << qint64(0) << true << qint64(160)
                                               << QStringList { "含图生图附加 +10×1", "含高清加价 +50×1" };
        QTest::newRow("negative count prices one") << NRModel(NRModel::seedreamLite) << "1024x1024" << qint64(-3)
                                                   << true << qint64(20) << QStringList { "含图生图附加 +10×1" };
        // 100 times the largest qint64 does not fit, so the estimate stops at the maximum instead
        // of wrapping round.
        QTest::newRow("huge count saturates")
            << NRModel(NRModel::gptImage) << "1024x1024" << std::numeric_limits<qint64>::max() << false
            << std::numeric_limits<qint64>::max() << QStringList {};
    }
    void pricing()
    {
        QFETCH(NRModel, model);
        QFETCH(QString, sizeId);
        QFETCH(qint64, n);
        QFETCH(bool, reference);
        QFETCH(qint64, estimate);
        QFETCH(QStringList, notes);
        QCOMPARE(NRPricing::estimate(model, sizeId, n, reference), estimate);
        QCOMPARE(NRPricing::surchargeNotes(model, sizeId, n, reference), notes);
    }
};

SORVEX_TEST_MAIN(ModelCatalogTest)
#include "tst_model_catalog.moc"
