/*
 * Decodes one price list from JSON into PricingResponse and checks the texts its rows and plans
 * show. A single well-formed list is the base, and the rejection rows change one entry of a fresh
 * copy, so a refusal can be put down to that entry. The price and label tests skip JSON and fill
 * the structs by hand. Qt Test runs each slot once per row of the `_data` slot that shares its
 * name.
 */
#include "TestMain.h"

#include "../fixtures/models/DecodeSupport.h"
#include "Shared/APIModels.h"

#include <limits>

using namespace DecodeSupport;

namespace {
// The base has to decode as it stands, which priceListDecodes proves; otherwise the rows of
// rejects would pass for the wrong reason. The second plan leaves out the optional keys, and the
// summary rows hold a number, a text, null, a boolean and a fraction as credits. The positions
// matter, since the tests pick entries by index and withFirstElement changes entry 0.
QJsonObject priceList()
{
    return object(R"({
        "plans":[{"id":"p1","name":"入门","priceFen":2900,"credits":300,"bonusCredits":20,"tagline":"t","perks":["a","b"]},
                 {"id":"p2","name":"体验","priceFen":990,"credits":100}],
        "summary":[{"key":"seedream-lite","label":"服务方文字","credits":10},
                   {"key":"upscale","label":"x","credits":"15–30"},
                   {"key":"gpt-image","label":"x","credits":null},
                   {"key":"seedream-pro","label":"x","credits":true},
                   {"key":"k","label":"x","credits":1.5}],
        "studioModels":[{"id":"seedream-lite","base":10,"costLabel":"10 积分/张"}],
        "image2imageExtra":10,
        "videoSummary":[{"key":"seedance20-720p","label":"· 720p 标准","creditsPerSec":35,"example":"5s = 175 积分"}],
        "dramaRates":{"framePerShot":15,"videoPerSec":45,"voicePerShot":5},
        "currency":"CNY"})");
}

// Applies `changes` to entry 0 of the array under `key` and leaves the other entries alone. The
// array must exist and hold at least one entry, because at(0) and replace(0) have no valid index
// in an empty one.
QJsonObject withFirstElement(QJsonObject list, const char* key, const QList<QPair<QString, QJsonValue>>& changes)
{
    QJsonArray array = list.value(QLatin1StringView(key)).toArray();
    array.replace(0, edited(array.at(0).toObject(), changes));
    // toArray() handed out a copy, so without this insert the list would come back unchanged and
    // still decode.
    list.insert(QLatin1StringView(key), array);
    return list;
}
} // namespace

// The class is declared in a .cpp file, so the moc output for Q_OBJECT has to be included at the
// end of that same file.
class ModelsPricingTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void priceListDecodes()
    {
        const auto list = decodeData<PricingResponse>(priceList());
        QVERIFY(list);
        QCOMPARE(list->plans.size(), 2);
        QCOMPARE(list->plans[0].perks, std::optional<QStringList>(QStringList { "a", "b" }));
        // A key that is left out gives an empty optional, not a failed decode.
        QVERIFY(!list->plans[1].bonusCredits && !list->plans[1].tagline && !list->plans[1].perks);
        QCOMPARE(list->image2imageExtra, 10);
        QCOMPARE(list->studioModels.at(0).costLabel, QStringLiteral("10 积分/张"));
        QCOMPARE(list->videoSummary.at(0).creditsPerSec, 35);
        // The values are positional: 15, 45 and 5 are the JSON's framePerShot, videoPerSec and
        // voicePerShot.
        QCOMPARE(list->dramaRates, std::optional<NRDramaRates>(NRDramaRates { 15, 45, 5 }));

        // Credit amounts: a count, a text, and anything else as an em dash.
        const QList<NRPricingSummaryRow>& rows = list->summary;
        QCOMPARE(rows[0].credits, NRCreditsValue::makeNumber(10));
        QCOMPARE(rows[0].credits.text(), QStringLiteral("10"));
        QCOMPARE(rows[1].credits, NRCreditsValue::makeRange(QStringLiteral("15–30")));
        // Null, true and 1.5 do not fail the decode; they only lose their amount. Leaving the
        // credits key out does fail it, see rejects_data.
        QCOMPARE(rows[2].credits.text(), QString::fromUtf16(u"\u2014"));
        QCOMPARE(rows[3].credits.text(), QString::fromUtf16(u"\u2014"));
        QCOMPARE(rows[4].credits.text(), QString::fromUtf16(u"\u2014"));
        // The JSON label of this row is a different text, so the shown label must come from the
        // key.
        QCOMPARE(rows[0].brandedLabel(), QString::fromUtf16(u"Sorvex\u00B7Skarn Lite \u00B7 标准 1K"));

        const auto withoutDrama = decodeData<PricingResponse>(edited(priceList(), { { "dramaRates", dropKey } }));
        QVERIFY(withoutDrama && !withoutDrama->dramaRates);
    }

    void rejects_data()
    {
        QTest::addColumn<QJsonObject>("json");
        // Unlike a null amount, which shows as a dash, a missing one refuses the whole list.
        QTest::newRow("summary row without credits")
            << withFirstElement(priceList(), "summary", { { "credits", dropKey } });
        QTest::newRow("summary row key as a number") << withFirstElement(priceList(), "summary", { { "key", 1 } });
        QTest::newRow("drama rates without voice")
            << edited(priceList(), { { "dramaRates", object(R"({"framePerShot":1,"videoPerSec":2})") } });
        // Digits inside a string are not converted to a number.
        QTest::newRow("plan price as a string") << withFirstElement(priceList(), "plans", { { "priceFen", "2900" } });
        // perks may be absent, but once present it must be right throughout: the valid "a" does
        // not save the list from the 1 after it.
        QTest::newRow("plan perk not a text")
            << withFirstElement(priceList(), "plans", { { "perks", QJsonArray { "a", 1 } } });
        QTest::newRow("video row without example")
            << withFirstElement(priceList(), "videoSummary", { { "example", dropKey } });
        // A fraction is refused here rather than rounded, while the same 1.5 as summary credits
        // decodes and shows as a dash.
        QTest::newRow("studio model base as a fraction")
            << withFirstElement(priceList(), "studioModels", { { "base", 1.5 } });
        // This key is required, whereas dramaRates may be left out.
        QTest::newRow("extra missing") << edited(priceList(), { { "image2imageExtra", dropKey } });
        // Null does not stand for an empty list.
        QTest::newRow("plans null") << edited(priceList(), { { "plans", QJsonValue::Null } });
    }
    void rejects()
    {
        QFETCH(QJsonObject, json);
        QVERIFY(!decodes<PricingResponse>(json));
    }

    void priceYuan_data()
    {
        QTest::addColumn<qint64>("fen");
        QTest::addColumn<QString>("yuan");
        // The cast is needed because Qt Test checks a value's type against its column, and a plain
        // int is not a qint64. Whole amounts show no decimals: 2900 / 100 leaves no remainder.
        QTest::newRow("whole") << qint64(2900) << "¥29";
        // 990 is 9 yuan and 90 fen, and the trailing zero stays.
        QTest::newRow("tenths keep two decimals") << qint64(990) << "¥9.90";
        // The fen part is padded to two digits, so 5 becomes 05 and not 5 tenths.
        QTest::newRow("fen only") << qint64(5) << "¥0.05";
        QTest::newRow("zero") << qint64(0) << "¥0";
        QTest::newRow("one yuan") << qint64(100) << "¥1";
        QTest::newRow("cents") << qint64(1999) << "¥19.99";
        // The minus sign comes after the currency sign.
        QTest::newRow("negative") << qint64(-990) << "¥-9.90";
        // Beyond a double's exact range every digit must still be right.
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "¥92233720368547758.07";
        // This value has no positive counterpart in qint64, so dropping the sign by negating it
        // would overflow.
        QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << "¥-92233720368547758.08";
    }
    void priceYuan()
    {
        QFETCH(qint64, fen);
        QFETCH(QString, yuan);
        NRCreditPlan plan;
        plan.priceFen = fen;
        QCOMPARE(plan.priceYuan(), yuan);
    }

    void summaryLabel_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("label");
        // This key has a full text of its own, without the brand in front.
        QTest::newRow("upscale") << "upscale" << QString::fromUtf16(u"高清放大 \u00B7 4K");
        QTest::newRow("lite") << "seedream-lite" << QString::fromUtf16(u"Sorvex\u00B7Skarn Lite \u00B7 标准 1K");
        QTest::newRow("pro") << "seedream-pro" << QString::fromUtf16(u"Sorvex\u00B7Veyl Pro \u00B7 2K 高清精绘");
        QTest::newRow("gpt") << "gpt-image" << QString::fromUtf16(u"Sorvex\u00B7Opalen Max \u00B7 高端精编辑");
        // The text after the engine name needs an exact key, but the engine itself is found
        // whatever the case, so only the second half goes missing.
        QTest::newRow("capitals are not the key") << "SEEDREAM-LITE" << QString::fromUtf16(u"Sorvex\u00B7Skarn Lite");
        QTest::newRow("video engine key") << "seedance-2.5" << QString::fromUtf16(u"Sorvex\u00B7Tessik S2.5");
        // With no engine to be found, the general engine name is shown instead of an empty label.
        QTest::newRow("empty key") << ""
                                   << "Sorvex引擎";
        QTest::newRow("unknown key") << "flux"
                                     << "Sorvex引擎";
    }
    void summaryLabel()
    {
        QFETCH(QString, key);
        QFETCH(QString, label);
        // The same label goes into every row and appears in no expected text, so a fallback to it
        // would show up as a failure.
        const NRPricingSummaryRow row { .key = key, .label = QStringLiteral("服务方文字") };
        QCOMPARE(row.brandedLabel(), label);
    }

    // The shown text is the engine name taken from the key, a separator, and the last
    // dot-separated part of the label with its blanks trimmed.
    void videoRowLabel_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("shown");
        const auto dot = [](const char16_t* text) { return QString::fromUtf16(text); };
        QTest::newRow("seedance 2.0") << "seedance20-720p" << dot(u"\u00B7 720p 标准")
                                      << dot(u"Sorvex\u00B7Tessik S2 \u00B7 720p 标准");
        // Without the 20 of the row above, the key means another engine, so the two prefixes must
        // be kept apart.
        QTest::newRow("seedance") << "seedance-480p" << dot(u"\u00B7 480p 流畅")
                                  << dot(u"Sorvex\u00B7Tessik S2.5 \u00B7 480p 流畅");
        QTest::newRow("minimax") << "minimax-2k" << dot(u"\u00B7 2K 高清（需 Ultra 套餐）")
                                 << dot(u"Sorvex\u00B7Tessik M3 \u00B7 2K 高清（需 Ultra 套餐）");
        QTest::newRow("minimax 2.3") << "minimax23-768p" << dot(u"\u00B7 768P 标准")
                                     << dot(u"Sorvex\u00B7Tessik M2.3 \u00B7 768P 标准");
        // The engine name in the label is dropped in favour of the one from the key. The
        // ideographic space, the plain space and the tab around the last part all go.
        QTest::newRow("last part, blanks trimmed") << "seedance20-1080p" << dot(u"Tessik S2\u00B7\u3000 1080p 高清\t")
                                                   << dot(u"Sorvex\u00B7Tessik S2 \u00B7 1080p 高清");
        // Only blanks are trimmed. QString::trimmed() would take the line break away as well.
        QTest::newRow("line break kept") << "seedance20" << dot(u"\u00B7 720p\n")
                                         << dot(u"Sorvex\u00B7Tessik S2 \u00B7 720p\n");
        // The separator and its trailing space stay even when nothing follows them.
        QTest::newRow("empty label") << "seedance20-720p"
                                     << "" << dot(u"Sorvex\u00B7Tessik S2 \u00B7 ");
        QTest::newRow("label without a dot") << "seedance20-720p"
                                             << "720p" << dot(u"Sorvex\u00B7Tessik S2 \u00B7 720p");
        // Splitting leaves no part with any text in it, so the label is used whole.
        QTest::newRow("dots only: the whole label")
            << "seedance20" << dot(u"\u00B7\u00B7") << dot(u"Sorvex\u00B7Tessik S2 \u00B7 \u00B7\u00B7");
        // Here a blank does count as a part. It trims to nothing, so the text ends after the
        // separator instead of falling back to the whole label as in the row above.
        QTest::newRow("blank last part") << "seedance20" << dot(u" \u00B7\u00B7 ")
                                         << dot(u"Sorvex\u00B7Tessik S2 \u00B7 ");
        QTest::newRow("key minimax alone") << "minimax" << dot(u"\u00B7 2K") << dot(u"Sorvex\u00B7Tessik M3 \u00B7 2K");
        // The engine can still be found from the rest of the key when its beginning is not a known
        // one.
        QTest::newRow("unknown prefix searched unchanged")
            << "hailuo-2.3-768p" << dot(u"\u00B7 768P") << dot(u"Sorvex\u00B7Tessik M2.3 \u00B7 768P");
        QTest::newRow("empty key") << "" << dot(u"\u00B7 720p") << dot(u"Sorvex引擎 \u00B7 720p");
    }
    void videoRowLabel()
    {
        QFETCH(QString, key);
        QFETCH(QString, label);
        QFETCH(QString, shown);
        const NRVideoPricingRow row { .key = key, .label = label };
        QCOMPARE(row.brandedLabel(), shown);
    }
};

SORVEX_TEST_MAIN(ModelsPricingTest)
#include "tst_models_pricing.moc"
