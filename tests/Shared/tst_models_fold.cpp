/*
 * Checks how fold project replies decode, what the decoded records derive from their fields, and
 * which keys the request bodies carry. The decoding tests build a complete, valid JSON object,
 * change keys with edited(), and then read the record or expect the whole reply to be refused. For
 * the table tests, Qt Test calls the slot ending in _data first and then runs the slot of the same
 * name once per row, so column names and types must agree between the two. The fixtures are
 * functions that return fresh objects, so no test sees another's changes.
 */
#include "TestMain.h"

#include "../fixtures/models/DecodeSupport.h"
#include "Shared/APIModels/Fold.h"

#include <limits>

using namespace DecodeSupport;

namespace {
// An undefined value, which stands for leaving a key out. It differs from QJsonValue(), which is
// JSON null and keeps the key, and the rows below use both on purpose.
const QJsonValue kRemove = DecodeSupport::dropKey;

// Carries an empty panels list and a resultThumbUrl. A test of panel thumbnails must therefore
// drop resultThumbUrl first, as derivedValues does, because a result cover takes precedence over
// them.
QJsonObject project()
{
    return object(R"({"id":"f1","title":"开业","theme":"咖啡","brand":"B","folds":3,"designMode":"ai",
        "status":"composing","panels":[],"resultUrl":"/r.png","resultThumbUrl":"/rt.png","pdfUrl":"/p.pdf",
        "creditsCost":600,"errorMsg":"e","createdAt":"2026-01-01T00:00:00Z","updatedAt":"u","extra":[1]})");
}

// Builds one panel with its three basic keys. The URLs are added only when defined, so a caller
// can tell apart a missing URL (kRemove) and a null one (QJsonValue()).
QJsonObject panel(qint64 index, const char* status, const QJsonValue& imageUrl = kRemove,
    const QJsonValue& thumbUrl = kRemove, const char* label = "面")
{
    // The label arrives as UTF-8 bytes and is converted explicitly, which keeps the Chinese
    // default intact.
    QJsonObject p { { "index", index }, { "label", QString::fromUtf8(label) }, { "imageStatus", status } };
    if (!imageUrl.isUndefined())
        p.insert("imageUrl", imageUrl);
    if (!thumbUrl.isUndefined())
        p.insert("thumbUrl", thumbUrl);
    return p;
}

// Applies the changes first and sets panels last, so the panels argument wins over a panels entry
// in changes. The decoded result is dereferenced at once, so the arguments must form a project
// that decodes.
FoldProject withPanels(const QJsonArray& panels, const QList<QPair<QString, QJsonValue>>& changes = {})
{
    QJsonObject o = edited(project(), changes);
    o.insert("panels", panels);
    return *decodeData<FoldProject>(o);
}
} // namespace

// The fold records as the service sends them and as the client sends its bodies.
class ModelsFoldTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void projectDecodes()
    {
        QJsonObject o = project();
        // Index 2 is sent for the only panel in the list: an index need not match the position in
        // the array.
        QJsonObject full = panel(2, "done", "/i.png", "/t.png");
        full.insert("role", "cover");
        full.insert("title", "标题");
        full.insert("stats", QJsonArray { QJsonObject { { "num", "30%" }, { "label", "折扣" } } });
        full.insert("designBrief", "brief");
        full.insert("visualPrompt", "vp");
        o.insert("panels", QJsonArray { full });
        const auto p = decodeData<FoldProject>(o);
        QVERIFY(p);
        QCOMPARE(p->folds, 3);
        // Both sides of QCOMPARE need the same type, so the expected value is wrapped in an
        // optional. The comparison then also fails when the field is absent.
        QCOMPARE(p->creditsCost, std::optional<qint64>(600));
        QCOMPARE(p->panels->size(), 1);
        const FoldPanel& first = p->panels->first();
        QCOMPARE(first.role, std::optional<QString>(QStringLiteral("cover")));
        // The outer parentheses are needed: without them the preprocessor would split the macro
        // argument at the comma inside the braces.
        QCOMPARE(first.stats->first(), (FoldStat { QStringLiteral("30%"), QStringLiteral("折扣") }));
        QCOMPARE(first.visualPrompt, std::optional<QString>(QStringLiteral("vp")));
        // Texts are taken as sent.
        const auto spaced = decodeData<FoldProject>(edited(project(), { { "title", " 开业 " } }));
        QCOMPARE(spaced->title, QStringLiteral(" 开业 "));
    }

    // Each row breaks one rule and expects the entire list reply to be refused, rather than the
    // bad entry being skipped or repaired.
    void badRepliesFailWhole_data()
    {
        QTest::addColumn<QJsonValue>("data");
        // Puts an intact project before the broken one, so a decoder that kept the good entries
        // and dropped the rest would fail these rows.
        const auto list = [](const QJsonObject& p) {
            return QJsonValue(QJsonObject { { "projects", QJsonArray { project(), p } } });
        };
        QTest::newRow("title missing") << list(edited(project(), { { "title", kRemove } }));
        QTest::newRow("status missing") << list(edited(project(), { { "status", kRemove } }));
        // Null is refused for a required field just as a missing key is; only optional fields
        // accept it.
        QTest::newRow("status null") << list(edited(project(), { { "status", QJsonValue() } }));
        QTest::newRow("folds as text") << list(edited(project(), { { "folds", "3" } }));
        // 3.5 must be refused, not cut down to 3.
        QTest::newRow("folds a fraction") << list(edited(project(), { { "folds", 3.5 } }));
        // The fault sits two levels down, in a panel of a project, and still has to fail the list.
        QTest::newRow("a panel without label") << list(edited(
            project(), { { "panels", QJsonArray { QJsonObject { { "index", 0 }, { "imageStatus", "done" } } } } }));
        // num is text such as "30%", so the number 3 is not converted to "3".
        QTest::newRow("a stat number as number") << list(edited(project(),
            { { "panels",
                QJsonArray { QJsonObject { { "index", 0 }, { "label", "a" }, { "imageStatus", "done" },
                    { "stats", QJsonArray { QJsonObject { { "num", 3 }, { "label", "x" } } } } } } } }));
        // Does not use the helper, because here the list itself is missing. An empty object must
        // not pass as an empty list.
        QTest::newRow("projects missing") << QJsonValue(QJsonObject {});
    }
    void badRepliesFailWhole()
    {
        QFETCH(QJsonValue, data);
        QVERIFY(!decodes<FoldProjectListResponse>(data));
    }

    void absentAndNullOptionals()
    {
        // Null is sent for optionals at both levels, the reply's rendering and the project's theme
        // and panels, and each has to end up without a value.
        const auto detail = decodeData<FoldProjectDetailResponse>(
            QJsonObject { { "project", edited(project(), { { "theme", QJsonValue() }, { "panels", QJsonValue() } }) },
                { "rendering", QJsonValue() } });
        QVERIFY(detail);
        QVERIFY(!(detail->rendering).has_value());
        QVERIFY(!(detail->project.theme).has_value());
        QVERIFY(!(detail->project.panels).has_value());

        // The project in this reply has status "composing", yet it counts as kept as a draft. The
        // answer comes from billing (shortfall 50, rendering false), not from the project's
        // status.
        const auto created = decodeData<FoldGenerateResponse>(QJsonObject { { "project", project() },
            { "billing", QJsonObject { { "shortfall", 50 }, { "rendering", false } } },
            { "llm", QJsonObject { { "engineLabel", "E" } } } });
        QVERIFY(created);
        QCOMPARE(created->billing->shortfall, std::optional<qint64>(50));
        QCOMPARE(created->llm->engineLabel, std::optional<QString>(QStringLiteral("E")));
        QVERIFY(created->keptAsDraftForCredits());
    }

    // The answer is true only when the shortfall is above zero and rendering is present and false.
    // The rows change one of these conditions at a time.
    void keptAsDraftOnlyWhenShortAndNotRendering_data()
    {
        QTest::addColumn<QJsonValue>("billing");
        QTest::addColumn<bool>("draft");
        QTest::newRow("short, not rendering")
            << QJsonValue(QJsonObject { { "shortfall", 50 }, { "rendering", false } }) << true;
        // An absent rendering flag is not read as false, so a shortfall of 50 alone is not enough.
        QTest::newRow("short, rendering unknown") << QJsonValue(QJsonObject { { "shortfall", 50 } }) << false;
        QTest::newRow("nothing short") << QJsonValue(QJsonObject { { "shortfall", 0 }, { "rendering", false } })
                                       << false;
        QTest::newRow("short, rendering")
            << QJsonValue(QJsonObject { { "shortfall", 1 }, { "rendering", true } }) << false;
        // Null billing leaves nothing to judge by, which gives false rather than a failed decode.
        QTest::newRow("no billing") << QJsonValue() << false;
    }
    void keptAsDraftOnlyWhenShortAndNotRendering()
    {
        QFETCH(QJsonValue, billing);
        QFETCH(bool, draft);
        const auto r
            = decodeData<FoldGenerateResponse>(QJsonObject { { "project", project() }, { "billing", billing } });
        QVERIFY(r);
        QCOMPARE(r->keptAsDraftForCredits(), draft);
    }

    // Two panels share index 1 and were sent as b1, then b2. Sorting by index must keep that
    // order, so the sent d, b1, b2, a becomes a, b1, b2, d. An unstable sort could swap the equal
    // pair.
    void panelListSortsStably()
    {
        const FoldProject p
            = withPanels({ panel(3, "done", kRemove, kRemove, "d"), panel(1, "done", kRemove, kRemove, "b1"),
                panel(1, "done", kRemove, kRemove, "b2"), panel(0, "done", kRemove, kRemove, "a") });
        QStringList labels;
        for (const FoldPanel& x : p.panelList())
            labels << x.label;
        QCOMPARE(labels, (QStringList { "a", "b1", "b2", "d" }));
        // The sent order is kept in the record itself.
        QCOMPARE(p.panels->first().label, QStringLiteral("d"));
    }

    // Covers the values worked out from the panels and the result cover. In the exact word row,
    // the statuses done, done, Done and rendering give a count of 2 and anyRendering true. That
    // row has image URLs but no thumbnails, and so no cover: images do not stand in for
    // thumbnails.
    void derivedValues_data()
    {
        QTest::addColumn<QJsonValue>("panels"); // undefined: the key is left out
        QTest::addColumn<QJsonValue>("resultThumbUrl");
        QTest::addColumn<bool>("anyRendering");
        QTest::addColumn<qint64>("doneCount");
        QTest::addColumn<QVariant>("cover"); // null: none

        QTest::newRow("no panels") << kRemove << kRemove << false << qint64(0) << QVariant();
        QTest::newRow("no panels, result cover")
            << kRemove << QJsonValue("/rt.png") << false << qint64(0) << QVariant(QStringLiteral("/rt.png"));
        // A finished panel counts whether or not its image came along, as its tile says "完成" either way.
        QTest::newRow("done needs the exact word, not an image") << QJsonValue(QJsonArray {
            panel(0, "done", "/a.png"), panel(1, "done"), panel(2, "Done", "/c.png"), panel(3, "rendering", "/d.png") })
                                                                 << kRemove << true << qint64(2) << QVariant();
        // A present but empty resultThumbUrl still beats the panel's "/ta.png". The expected value
        // is a valid QVariant holding "", which differs from the null QVariant meaning no cover.
        QTest::newRow("empty result cover wins") << QJsonValue(QJsonArray { panel(0, "done", "/a.png", "/ta.png") })
                                                 << QJsonValue("") << false << qint64(1) << QVariant(QString(""));
        // Sent with indexes 4, 2, 3. In index order, panel 2 has no thumbnail and panel 3 supplies
        // "/t3.png"; going by the sent order would wrongly pick "/t4.png".
        QTest::newRow("first thumbnail in panel order")
            << QJsonValue(QJsonArray {
                   panel(4, "failed", kRemove, "/t4.png"), panel(2, "waiting"), panel(3, "done", kRemove, "/t3.png") })
            << kRemove << false << qint64(1) << QVariant(QStringLiteral("/t3.png"));
    }
    void derivedValues()
    {
        QFETCH(QJsonValue, panels);
        QFETCH(QJsonValue, resultThumbUrl);
        QFETCH(bool, anyRendering);
        QFETCH(qint64, doneCount);
        QFETCH(QVariant, cover);
        const FoldProject p = *decodeData<FoldProject>(
            edited(project(), { { "panels", panels }, { "resultThumbUrl", resultThumbUrl } }));
        QCOMPARE(p.anyRendering(), anyRendering);
        QCOMPARE(p.doneCount(), doneCount);
        // Presence is compared first. QCOMPARE leaves the function on a mismatch, so the
        // dereference below is reached only when a cover exists.
        QCOMPARE(p.coverUrl().has_value(), cover.isValid());
        if (cover.isValid())
            QCOMPARE(*p.coverUrl(), cover.toString());
        // With the panels key absent the optional is empty, and panelList() has to return an empty
        // list for it.
        if (panels.isUndefined())
            QVERIFY(p.panelList().isEmpty());
    }

    // One table serves three label functions; kind selects which one labels() calls and how input
    // is read.
    void labels_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariant>("input");
        QTest::addColumn<QString>("label");
        // The panel number is twice the folds, so 3 gives 6. The options 3 to 5 use Chinese
        // numerals, while other counts, such as 2 and 6, show digits.
        QTest::newRow("three folds") << "fold" << QVariant(qint64(3)) << "三折 · 6面";
        QTest::newRow("four folds") << "fold" << QVariant(qint64(4)) << "四折 · 8面";
        QTest::newRow("five folds") << "fold" << QVariant(qint64(5)) << "五折 · 10面";
        QTest::newRow("two folds") << "fold" << QVariant(qint64(2)) << "2折 · 4面";
        QTest::newRow("six folds") << "fold" << QVariant(qint64(6)) << "6折 · 12面";
        // Doubling the largest qint64 would overflow, so the panel number stays at that maximum.
        // Both %1 markers are filled by the single arg() call, since the two printed numbers are
        // equal.
        QTest::newRow("huge folds saturate") << "fold" << QVariant(std::numeric_limits<qint64>::max())
                                             << QStringLiteral("%1折 · %1面").arg(std::numeric_limits<qint64>::max());
        QTest::newRow("draft") << "status" << QVariant("draft") << "草稿";
        QTest::newRow("composing") << "status" << QVariant("composing") << "渲染中";
        QTest::newRow("done") << "status" << QVariant("done") << "已完成";
        QTest::newRow("failed") << "status" << QVariant("failed") << "失败";
        // A status outside the known words is shown as it came, and matching is case-sensitive, so
        // "Done" is not translated either.
        QTest::newRow("unknown status") << "status" << QVariant("queued") << "queued";
        QTest::newRow("case matters") << "status" << QVariant("Done") << "Done";
        QTest::newRow("mode ai") << "mode" << QVariant("ai") << "AI 全版面设计";
        QTest::newRow("mode compose") << "mode" << QVariant("compose") << "排版合成";
        // Only the exact word "ai" gives the AI label. Other text and an absent mode get the
        // compose label.
        QTest::newRow("mode AI") << "mode" << QVariant("AI") << "排版合成";
        QTest::newRow("mode absent") << "mode" << QVariant() << "排版合成";
    }
    void labels()
    {
        QFETCH(QString, kind);
        QFETCH(QVariant, input);
        QFETCH(QString, label);
        if (kind == QLatin1String("fold")) {
            QCOMPARE(FoldCatalog::foldOptionLabel(input.toLongLong()), label);
        } else if (kind == QLatin1String("status")) {
            QCOMPARE(FoldCatalog::statusLabel(input.toString()), label);
        } else {
            // A default project is enough here, as the label depends on designMode alone. An
            // invalid input leaves the field unset.
            FoldProject p;
            if (input.isValid())
                p.designMode = input.toString();
            QCOMPARE(p.designModeLabel(), label);
        }
    }

    void catalogue()
    {
        QCOMPARE(FoldCatalog::foldOptions(), (QList<qint64> { 3, 4, 5 }));
        QCOMPARE(FoldCatalog::fromRawValue("compose"), std::optional(FoldCatalog::DesignMode::Compose));
        QVERIFY(!(FoldCatalog::fromRawValue("Ai")).has_value());
        FoldProject huge;
        // The smallest count whose double no longer fits: 4611686018427387904 times 2 is one more
        // than the qint64 maximum, so panelCount() must clamp.
        huge.folds = std::numeric_limits<qint64>::max() / 2 + 1;
        QCOMPARE(huge.panelCount(), std::numeric_limits<qint64>::max());
    }

    // Compares whole objects, so an additional key fails a row just as a missing one does. Key
    // order plays no part in the comparison.
    void bodiesCarryExactlyTheirKeys_data()
    {
        QTest::addColumn<QJsonObject>("encoded");
        QTest::addColumn<QJsonObject>("expected");
        // The values follow the member order: theme, brand, content, folds, designMode. The two
        // empty optionals must be left out of the JSON, not written as null.
        FoldGenerateBody bare { QStringLiteral("t"), std::nullopt, std::nullopt, 3, QStringLiteral("ai") };
        QTest::newRow("create without brand and content")
            << Json::encode(bare) << object(R"({"theme":"t","folds":3,"designMode":"ai"})");
        // A brand of one space is present, so it is sent untrimmed rather than treated as empty.
        FoldGenerateBody spaced { QStringLiteral("t"), QStringLiteral(" "), QStringLiteral("c"), 4,
            QStringLiteral("compose") };
        QTest::newRow("create with a one-space brand") << Json::encode(
            spaced) << object(R"({"theme":"t","brand":" ","content":"c","folds":4,"designMode":"compose"})");
        FoldPanelPatch brief;
        brief.index = 2;
        brief.designBrief = QStringLiteral("b");
        QTest::newRow("patch with index and brief")
            << Json::encode(brief) << object(R"({"index":2,"designBrief":"b"})");
        FoldPanelPatch cleared;
        cleared.index = 0;
        // Even a null QString counts as present once assigned to the optional, and is sent as "".
        // An unset optional would leave the key out, so a patch can tell clearing a title from not
        // touching it.
        cleared.title = QString();
        cleared.stats = QList<FoldStat> {};
        QTest::newRow("present empties are sent")
            << Json::encode(cleared) << object(R"({"index":0,"title":"","stats":[]})");
        FoldPanelPatchBody body;
        body.panels = { brief };
        QTest::newRow("patch body") << Json::encode(body) << object(R"({"panels":[{"index":2,"designBrief":"b"}]})");
        QTest::newRow("empty body") << Json::encode(EmptyBody {}) << QJsonObject {};
    }
    void bodiesCarryExactlyTheirKeys()
    {
        QFETCH(QJsonObject, encoded);
        QFETCH(QJsonObject, expected);
        QCOMPARE(encoded, expected);
    }

    void equalityCoversEveryField()
    {
        const FoldProject a = *decodeData<FoldProject>(project());
        FoldProject b = a;
        QCOMPARE(a, b);
        b.updatedAt = QStringLiteral("later");
        QVERIFY(!(a == b));
        FoldProject c = withPanels({ panel(0, "done") });
        FoldProject d = c;
        // The non-const first() detaches the list d shares with c, so only d changes. The
        // difference lies inside a panel, which shows that equality reaches into nested records.
        d.panels->first().designBrief = QStringLiteral("x");
        QVERIFY(!(c == d));
    }
};

// The class with Q_OBJECT is defined in a .cpp, so its moc output has to be included after it.
SORVEX_TEST_MAIN(ModelsFoldTest)
#include "tst_models_fold.moc"
