/*
 * Pins the mapping from engine ids to the brand names shown for them. brandedModelName is checked
 * id by id, including aliases, capitals and ids that end in the fallback name. The catalogues'
 * engines are then run through it to show that each has a brand of its own, and the rule list is
 * checked for its length, its ends and its name prefix.
 */
#include "TestMain.h"

#include "Core/Brand/ModelBranding.h"
#include "Core/Models/ModelCatalog.h"
#include "Core/Models/VideoCatalog.h"

class ModelBrandingTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void branding_data()
    {
        QTest::addColumn<QString>("engineId");
        QTest::addColumn<QString>("name");
        // Builds the expected name from the common prefix and a middle dot, written as an escape
        // so that it can't be confused with a similar character.
        const auto brand
            = [](const char16_t* suffix) { return QString::fromUtf16(u"Sorvex\u00B7") + QString::fromUtf16(suffix); };
        QTest::newRow("seedream-lite") << "seedream-lite" << brand(u"Skarn Lite");
        QTest::newRow("seedream-5-0-lite") << "seedream-5-0-lite" << brand(u"Skarn Lite");
        QTest::newRow("seedream-pro") << "seedream-pro" << brand(u"Veyl Pro");
        QTest::newRow("capitals") << "SEEDREAM-PRO" << brand(u"Veyl Pro");
        QTest::newRow("seedream-5-0-pro") << "seedream-5-0-pro" << brand(u"Veyl Pro");
        QTest::newRow("gpt-image-2.5") << "gpt-image-2.5" << brand(u"Opalen Max");
        QTest::newRow("gpt-image") << "gpt-image" << brand(u"Opalen Max");
        QTest::newRow("halvern") << "halvern-1" << brand(u"Opalen Max");
        QTest::newRow("korvane any case") << "KORVANE" << brand(u"Opalen Max");
        QTest::newRow("seedance-2.5") << "seedance-2.5" << brand(u"Tessik S2.5");
        QTest::newRow("seedance25") << "seedance25" << brand(u"Tessik S2.5");
        QTest::newRow("seedance-2-5") << "seedance-2-5" << brand(u"Tessik S2.5");
        QTest::newRow("seedance-2.0") << "seedance-2.0" << brand(u"Tessik S2");
        QTest::newRow("minimax-h3") << "minimax-h3" << brand(u"Tessik M3");
        QTest::newRow("minimax3") << "minimax3" << brand(u"Tessik M3");
        QTest::newRow("minimax-hailuo-2.3") << "minimax-hailuo-2.3" << brand(u"Tessik M2.3");
        QTest::newRow("hailuo23") << "hailuo23" << brand(u"Tessik M2.3");
        QTest::newRow("sea snail") << QString::fromUtf16(u"海螺视频") << brand(u"Tessik M2.3");
        // The ids of M3 and M2.3 contain "minimax" or "hailuo" as well, so this general name may
        // only apply once the specific ones have not.
        QTest::newRow("hailuo") << "hailuo" << brand(u"Tessik M");
        QTest::newRow("minimax") << "minimax" << brand(u"Tessik M");
        QTest::newRow("empty") << ""
                               << "Sorvex引擎";
        QTest::newRow("unknown") << "flux-dev"
                                 << "Sorvex引擎";
        // An unknown ending after "seedance" gives S2, neither S2.5 nor the fallback.
        QTest::newRow("dot is no wildcard") << "seedanceX" << brand(u"Tessik S2");
    }
    void branding()
    {
        QFETCH(QString, engineId);
        QFETCH(QString, name);
        QCOMPARE(brandedModelName(engineId), name);
    }

    // Image engines get their name from the raw id, video engines from displayName(). A new engine
    // in either catalogue changes the count of 3 + 3 and needs a rule with a distinct name.
    void everyCatalogEngineHasItsOwnBrand()
    {
        QStringList names;
        for (const NRModel model : NRModel::allCases())
            names.append(brandedModelName(model.rawValue()));
        for (const NRVideoModel model : NRVideoModel::allCases())
            names.append(model.displayName());
        QCOMPARE(names.size(), 6);
        QVERIFY(!names.contains(fallbackBrandedModelName()));
        // The set drops duplicates, so a size of 6 means that no two engines share a brand.
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 6);
    }

    void rulesAreOrderedAndDotted()
    {
        const QList<NRModelBrandRule>& rules = platformModelRules();
        // Eight rules for six catalogue engines: the names Tessik M3 and Tessik M belong to ids
        // outside both catalogues.
        QCOMPARE(rules.size(), 8);
        QCOMPARE(rules.first().pattern, QStringLiteral("seedream-5-0-lite|seedream-lite"));
        QCOMPARE(rules.last().name, QString::fromUtf16(u"Sorvex\u00B7Tessik M"));
        for (const NRModelBrandRule& rule : rules)
            QVERIFY(rule.name.startsWith(QString::fromUtf16(u"Sorvex\u00B7")));
    }
};

SORVEX_TEST_MAIN(ModelBrandingTest)
#include "tst_model_branding.moc"
