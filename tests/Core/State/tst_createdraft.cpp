/*
 * Checks how CreateDraft keeps model, size, ratio and clarity in step, prices a draft, builds its
 * submit body and reacts to presets, edits and finished submissions. In the table-driven tests a
 * slot ending in _data supplies rows, and the slot of the same name runs once per row. Tests that
 * need a given starting size call pick first, then make the call under test and compare the result
 * through sizeState. Request tests compare whole JSON objects through bodyJson. Drafts are local
 * to each test, so nothing carries over from one row to the next.
 */
#include "TestMain.h"

#include "Core/Models/IndustryCatalog.h"
#include "Core/State/CreateDraft.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

namespace {

// Starts with the full eight-byte PNG signature, which is enough for signature checks, but the
// rest is filler and does not decode as an image.
EncodedImage pngBytes()
{
    return { QByteArray("\x89PNG\r\n\x1a\nrest", 12), QStringLiteral("image/png") };
}

// Eight bytes: a JPEG start marker and then plain letters. Like the PNG sample it cannot be
// decoded, so tests that need real pixels build a QImage instead.
EncodedImage jpegBytes()
{
    return { QByteArray("\xFF\xD8\xFF\xE0jpeg", 8), QStringLiteral("image/jpeg") };
}

/// Puts the draft on `model` at the size row `size`, as the page's chips would.
void pick(CreateDraft& draft, const QString& model, const QString& size)
{
    draft.setModel(model);
    // The model has to be set before this loop, because the rows come from the draft's current
    // engine. Id, ratio and clarity are copied from the same row, so a test starts from a
    // consistent state whatever the draft held before.
    for (const NRSize& row : draft.engine().sizes()) {
        if (row.id == size) {
            draft.setSizeId(row.id);
            draft.setSelectedRatio(row.ratio);
            draft.setSelectedClarity(row.clarity);
            return;
        }
    }
    // QFAIL returns from this helper only. The calling test carries on with the size that setModel
    // left, so mismatches reported after this message may just be its consequences.
    QFAIL(qPrintable(QStringLiteral("no row %1 for %2").arg(size, model)));
}

// The order model, size id, ratio, clarity is relied on by each expected list that is compared
// with this result; changing it here means changing those lists too.
QStringList sizeState(const CreateDraft& draft)
{
    return { draft.model(), draft.sizeId(), draft.selectedRatio(), draft.selectedClarity() };
}

// Comparing the whole object also pins which keys are absent: an optional field that slips into
// the body fails the test just as a wrong value does.
QJsonObject bodyJson(const CreateDraft& draft)
{
    return Json::write(draft.makeSubmitBody()).toObject();
}

} // namespace

// Qt Test calls the private slots by name through the meta-object, so renaming a test without its
// _data partner cuts it off from its rows.
class CreateDraftTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void freshDraft()
    {
        CreateDraft draft;
        // These defaults are the baseline for other tests: several start from an untouched draft
        // and count on seedream-lite at 1024x1024, and estimate() counts on the price of 10.
        QCOMPARE(sizeState(draft), (QStringList { "seedream-lite", "1024x1024", "1:1", "1K" }));
        QCOMPARE(draft.n(), 1);
        QCOMPARE(draft.estimatedCredits(), 10);
        const QJsonObject expected { { "prompt", "" }, { "model", "seedream-lite" }, { "size", "1024x1024" },
            { "n", 1 }, { "mode", "text2image" } };
        QCOMPARE(bodyJson(draft), expected);
    }

    // The rows describe one rule: a size that the new engine also offers is kept with its ratio
    // and clarity untouched, otherwise all three are replaced by the new engine's 1024x1024 row.
    void engineObserver_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("newModel");
        QTest::addColumn<QStringList>("expected"); // model, sizeId, ratio, clarity
        // clang-format off
        QTest::newRow("seedream to seedream keeps size") << "seedream-lite" << "2560x1440" << "seedream-pro"
            << QStringList{"seedream-pro", "2560x1440", "16:9", "2K"};
        // 2560x1440 is not a gpt-image-2.5 size, so the draft falls back to 1024x1024, and 16:9
        // and 2K give way to that row's own labels, 1:1 and high.
        QTest::newRow("to gpt-image from a seedream-only size") << "seedream-lite" << "2560x1440" << "gpt-image-2.5"
            << QStringList{"gpt-image-2.5", "1024x1024", "1:1", "high"};
        // Both engines offer 1024x1024, so nothing is replaced and the clarity stays 1K, although
        // gpt-image-2.5 labels the same size high. The opposite direction is covered by the row
        // where high survives on seedream-lite.
        QTest::newRow("to gpt-image at a shared size") << "seedream-pro" << "1024x1024" << "gpt-image-2.5"
            << QStringList{"gpt-image-2.5", "1024x1024", "1:1", "1K"};
        QTest::newRow("gpt-image landscape to seedream") << "gpt-image-2.5" << "1536x1024" << "seedream-lite"
            << QStringList{"seedream-lite", "1024x1024", "1:1", "1K"};
        QTest::newRow("gpt-image portrait to seedream") << "gpt-image-2.5" << "1024x1536" << "seedream-pro"
            << QStringList{"seedream-pro", "1024x1024", "1:1", "1K"};
        QTest::newRow("gpt-image square to seedream keeps clarity") << "gpt-image-2.5" << "1024x1024" << "seedream-lite"
            << QStringList{"seedream-lite", "1024x1024", "1:1", "high"};
        // An id that matches no engine leaves model and size as they were; there is no fallback to
        // a default engine.
        QTest::newRow("unknown id ignored") << "seedream-pro" << "4096x4096" << "gpt-image"
            << QStringList{"seedream-pro", "4096x4096", "1:1", "4K"};
        // clang-format on
    }

    void engineObserver()
    {
        QFETCH(QString, model);
        QFETCH(QString, size);
        QFETCH(QString, newModel);
        QFETCH(QStringList, expected);
        CreateDraft draft;
        pick(draft, model, size);
        // The call under test. pick has already changed the model once, so this second change
        // starts from the row's own model and size.
        draft.setModel(newModel);
        QCOMPARE(sizeState(draft), expected);
    }

    void engineObserverRunsOnEqualAssignment()
    {
        CreateDraft draft;
        QSignalSpy models(&draft, &CreateDraft::modelChanged);
        draft.setModel("seedream-lite"); // equal: no announcement
        QCOMPARE(models.count(), 0);
        // A size outside the table (set directly) is repaired even by an equal assignment.
        draft.setSizeId("1536x1024");
        draft.setSelectedClarity("2K");
        // The engine is already seedream-lite, so modelChanged stays silent, yet the size check
        // still runs: 1536x1024 is not in that engine's table and becomes 1024x1024 with 1:1 and
        // 1K. Skipping the check on equal assignment would leave the stray size in place.
        draft.setEngine(NRModel::seedreamLite);
        QCOMPARE(sizeState(draft), (QStringList { "seedream-lite", "1024x1024", "1:1", "1K" }));
        QCOMPARE(models.count(), 0);
        // From here two real switches follow, each with a size the next engine lacks: 4096x4096
        // falls back on gpt-image-2.5, then 1536x1024 falls back on seedream-pro. That gives the
        // two modelChanged signals counted below.
        draft.setSizeId("4096x4096");
        draft.setModel("gpt-image-2.5");
        draft.setSizeId("1536x1024");
        draft.setModel("seedream-pro");
        QCOMPARE(sizeState(draft), (QStringList { "seedream-pro", "1024x1024", "1:1", "1K" }));
        QCOMPARE(models.count(), 2);
    }

    // A size is chosen only when the engine has a row with exactly this ratio and clarity; 16:9
    // with high has none on seedream-pro, so the starting 1024x1024 stays.
    void applyRatioClarity_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("ratio");
        QTest::addColumn<QString>("clarity");
        QTest::addColumn<QString>("expectedSize");
        QTest::newRow("16:9 4K") << "seedream-lite"
                                 << "16:9"
                                 << "4K"
                                 << "4096x2304";
        QTest::newRow("3:4 2K") << "seedream-pro"
                                << "3:4"
                                << "2K"
                                << "1760x2336";
        QTest::newRow("clarity high on seedream") << "seedream-pro"
                                                  << "16:9"
                                                  << "high"
                                                  << "1024x1024";
        // 3:2 with high is a real row of this engine, 1536x1024, so the unchanged size shows that
        // the call does nothing here rather than that the lookup failed.
        QTest::newRow("gpt-image never changes") << "gpt-image-2.5"
                                                 << "3:2"
                                                 << "high"
                                                 << "1024x1024";
    }

    void applyRatioClarity()
    {
        QFETCH(QString, model);
        QFETCH(QString, ratio);
        QFETCH(QString, clarity);
        QFETCH(QString, expectedSize);
        CreateDraft draft;
        // The model comes first because setting it may rewrite ratio and clarity; the two setters
        // after it do not move the size themselves, which is left to applyRatioClarity().
        draft.setModel(model);
        draft.setSelectedRatio(ratio);
        draft.setSelectedClarity(clarity);
        draft.applyRatioClarity();
        QCOMPARE(draft.sizeId(), expectedSize);
        // The chosen labels must survive even when no row matched and the size did not move.
        QCOMPARE(draft.selectedRatio(), ratio);
        QCOMPARE(draft.selectedClarity(), clarity);
    }

    // The two engine families differ. On gpt-image-2.5 only the size moves, while ratio and
    // clarity keep their earlier values. On seedream the ratio is looked up at the current
    // clarity, and size and ratio change together, or not at all if there is no such row.
    void applyPromptRatio_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("ratio");
        QTest::addColumn<QVariant>("modelRaw"); // null: absent
        QTest::addColumn<QStringList>("expected"); // model, sizeId, ratio, clarity
        const QVariant none;
        // clang-format off
        QTest::newRow("gpt 16:9") << "gpt-image-2.5" << "1024x1024" << "16:9" << none << QStringList{"gpt-image-2.5", "1536x1024", "1:1", "high"};
        QTest::newRow("gpt 4:3") << "gpt-image-2.5" << "1024x1024" << "4:3" << none << QStringList{"gpt-image-2.5", "1536x1024", "1:1", "high"};
        QTest::newRow("gpt 9:16") << "gpt-image-2.5" << "1024x1024" << "9:16" << none << QStringList{"gpt-image-2.5", "1024x1536", "1:1", "high"};
        // pick leaves 1536x1024 with 3:2 and high; the call then changes the size to 1024x1536 and
        // the ratio label remains 3:2.
        QTest::newRow("gpt 2:3 row") << "gpt-image-2.5" << "1536x1024" << "2:3" << none << QStringList{"gpt-image-2.5", "1024x1536", "3:2", "high"};
        QTest::newRow("gpt 1:1 row") << "gpt-image-2.5" << "1536x1024" << "1:1" << none << QStringList{"gpt-image-2.5", "1024x1024", "3:2", "high"};
        QTest::newRow("gpt 21:9") << "gpt-image-2.5" << "1024x1024" << "21:9" << none << QStringList{"gpt-image-2.5", "1024x1536", "1:1", "high"};
        QTest::newRow("seedream 3:2 ignored") << "seedream-lite" << "2048x2048" << "3:2" << none << QStringList{"seedream-lite", "2048x2048", "1:1", "2K"};
        // At clarity 1K the 9:16 row is 768x1344, so the lookup keeps the 1K of the starting size
        // instead of picking a larger row.
        QTest::newRow("seedream 9:16 at 1K") << "seedream-pro" << "1024x1024" << "9:16" << none << QStringList{"seedream-pro", "768x1344", "9:16", "1K"};
        // Two steps are visible in the result. Switching the engine drops 2560x1440 to 1024x1024
        // with 1:1 and high, then 3:2 turns the size into 1536x1024. With the order reversed,
        // seedream-lite would ignore 3:2 and the draft would end at 1024x1024.
        QTest::newRow("engine switch first") << "seedream-lite" << "2560x1440" << "3:2" << QVariant("gpt-image-2.5") << QStringList{"gpt-image-2.5", "1536x1024", "1:1", "high"};
        QTest::newRow("empty engine id") << "seedream-pro" << "1024x1024" << "16:9" << QVariant("") << QStringList{"seedream-pro", "1344x768", "16:9", "1K"};
        // Engine ids are matched with case, so this one is not recognised. The ratio is still
        // applied, on the engine the draft already had.
        QTest::newRow("unknown engine id") << "seedream-pro" << "1024x1024" << "4:3" << QVariant("Seedream-Lite") << QStringList{"seedream-pro", "1360x1024", "4:3", "1K"};
        // clang-format on
    }

    void applyPromptRatio()
    {
        QFETCH(QString, model);
        QFETCH(QString, size);
        QFETCH(QString, ratio);
        QFETCH(QVariant, modelRaw);
        QFETCH(QStringList, expected);
        CreateDraft draft;
        pick(draft, model, size);
        // The spaces around the prompt are deliberate input: the draft stores the text as given,
        // and trimming happens only when the submit body is built. A null variant in the row
        // becomes an absent engine id.
        draft.applyPromptRatio(QStringLiteral("  一座灯塔 "), ratio,
            modelRaw.isNull() ? std::nullopt : std::optional(modelRaw.toString()));
        QCOMPARE(draft.prompt(), QStringLiteral("  一座灯塔 "));
        QCOMPARE(sizeState(draft), expected);
    }

    // Ratio and clarity follow the size only when the size is found in the table. For 999x999 the
    // size falls back to 1024x1024, while 16:9 and 2K remain from the start.
    void replicate_data()
    {
        QTest::addColumn<QString>("modelRaw");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QStringList>("expected");
        // The draft starts at seedream-pro 2560x1440 (16:9, 2K).
        QTest::newRow("row of the new engine")
            << "gpt-image-2.5"
            << "1536x1024" << QStringList { "gpt-image-2.5", "1536x1024", "3:2", "high" };
        QTest::newRow("size outside the table")
            << "seedream-pro"
            << "999x999" << QStringList { "seedream-pro", "1024x1024", "16:9", "2K" };
        // The unknown id is dropped but the size is still used, looked up in the engine that was
        // kept: 768x1344 is a seedream-pro row with 9:16 and 1K.
        QTest::newRow("unknown engine keeps engine")
            << "mystery"
            << "768x1344" << QStringList { "seedream-pro", "768x1344", "9:16", "1K" };
    }

    void replicate()
    {
        QFETCH(QString, modelRaw);
        QFETCH(QString, size);
        QFETCH(QStringList, expected);
        CreateDraft draft;
        pick(draft, "seedream-pro", "2560x1440");
        // A count other than the default of 1, so that the check at the end can tell an untouched
        // count from one that was reset.
        draft.setN(3);
        draft.replicate(QStringLiteral("夜景 "), modelRaw, size);
        QCOMPARE(draft.prompt(), QStringLiteral("夜景 "));
        QCOMPARE(sizeState(draft), expected);
        QCOMPARE(draft.n(), 3);
    }

    // Rows with x as the negative prompt look at engine and size alone, since a prompt that is not
    // blank is left as it is. The other rows also test the filling of a blank one.
    void applyIndustry_data()
    {
        QTest::addColumn<QString>("model"); // engine before
        QTest::addColumn<QString>("size"); // size row before
        QTest::addColumn<QString>("negative"); // negative prompt before
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QVariant>("presetModel"); // null: absent
        QTest::addColumn<QVariant>("presetSize"); // null: absent
        QTest::addColumn<QStringList>("expected"); // model, sizeId, ratio, clarity, negative
        const QVariant none;
        // clang-format off
        QTest::newRow("engine and size of the preset") << "seedream-lite" << "1024x1024" << "" << "food" << QVariant("seedream-pro") << QVariant("1360x1024")
            << QStringList{"seedream-pro", "1360x1024", "4:3", "1K", "灰暗、生冷色调、变形"};
        QTest::newRow("user's negative prompt stays") << "seedream-lite" << "1024x1024" << "不要人物" << "food" << none << none
            << QStringList{"seedream-lite", "1024x1024", "1:1", "1K", "不要人物"};
        QTest::newRow("blank negative prompt is filled") << "seedream-lite" << "1024x1024" << " \n\t" << "beauty" << none << none
            << QStringList{"seedream-lite", "1024x1024", "1:1", "1K", "手部畸形、指甲变形、模糊、廉价感"};
        // The slug is still stored on the draft, as the test checks for each row; it just has no
        // negative prompt text to contribute.
        QTest::newRow("unknown slug adds no negative prompt") << "seedream-lite" << "1024x1024" << "" << "pets" << none << none
            << QStringList{"seedream-lite", "1024x1024", "1:1", "1K", ""};
        // Engine and size are judged separately: the engine id is ignored, yet 1024x1360 is found
        // in the table of the current seedream-lite and brings 3:4 and 1K with it.
        QTest::newRow("unknown engine id ignored") << "seedream-lite" << "2048x2048" << "" << "media" << QVariant("gpt-image") << QVariant("1024x1360")
            << QStringList{"seedream-lite", "1024x1360", "3:4", "1K", "低清、噪点、构图歪斜"};
        QTest::newRow("empty engine id ignored") << "seedream-pro" << "2048x2048" << "x" << "media" << QVariant("") << none
            << QStringList{"seedream-pro", "2048x2048", "1:1", "2K", "x"};
        // The engine switch already replaces 2048x2048 by 1024x1024 with 1:1 and high. The
        // preset's 1360x1024 is not offered by gpt-image-2.5, so it is ignored and that fallback
        // stands.
        QTest::newRow("size outside the new engine's table") << "seedream-lite" << "2048x2048" << "x" << "ecommerce" << QVariant("gpt-image-2.5") << QVariant("1360x1024")
            << QStringList{"gpt-image-2.5", "1024x1024", "1:1", "high", "x"};
        QTest::newRow("engine switch keeps a shared size") << "seedream-lite" << "1024x1024" << "x" << "ecommerce" << QVariant("gpt-image-2.5") << none
            << QStringList{"gpt-image-2.5", "1024x1024", "1:1", "1K", "x"};
        QTest::newRow("same engine, hi-res size") << "seedream-pro" << "1024x1024" << "x" << "realestate" << QVariant("seedream-pro") << QVariant("2560x1440")
            << QStringList{"seedream-pro", "2560x1440", "16:9", "2K", "x"};
        // clang-format on
    }

    void applyIndustry()
    {
        QFETCH(QString, model);
        QFETCH(QString, size);
        QFETCH(QString, negative);
        QFETCH(QString, slug);
        QFETCH(QVariant, presetModel);
        QFETCH(QVariant, presetSize);
        QFETCH(QStringList, expected);

        CreateDraft draft;
        pick(draft, model, size);
        draft.setNegativePrompt(negative);
        draft.setPrompt(QStringLiteral("保留"));

        // The preset is built by hand and carries no negative prompt, so the text expected in some
        // rows can only have been found through the slug.
        NRIndustry preset;
        preset.slug = slug;
        preset.name = QStringLiteral("行业");
        preset.presetModel = presetModel.isNull() ? std::nullopt : std::optional(presetModel.toString());
        preset.presetSize = presetSize.isNull() ? std::nullopt : std::optional(presetSize.toString());
        draft.applyIndustry(preset);

        QCOMPARE((QStringList { draft.model(), draft.sizeId(), draft.selectedRatio(), draft.selectedClarity(),
                     draft.negativePrompt() }),
            expected);
        QCOMPARE(draft.industrySlug(), slug);
        // The same slug read as a variant, which is null when no industry is set; clearIndustry()
        // checks that side.
        QCOMPARE(draft.industrySlugValue().toString(), slug);
        QCOMPARE(draft.prompt(), QStringLiteral("保留"));
    }

    void clearIndustry()
    {
        CreateDraft draft;
        QSignalSpy slugs(&draft, &CreateDraft::industrySlugChanged);
        draft.clearIndustry();
        QCOMPARE(slugs.count(), 0);
        draft.applyIndustry(IndustryCatalog::demoIndustries().at(1)); // food: seedream-pro 1360x1024
        draft.clearIndustry();
        // One signal for setting the slug and one for clearing it. The first clear, on a draft
        // without an industry, adds none.
        QCOMPARE(slugs.count(), 2);
        QVERIFY(draft.industrySlugValue().isNull());
        // Clearing removes only the slug. The engine, size and negative prompt that the preset
        // brought in stay with the draft.
        QCOMPARE(sizeState(draft), (QStringList { "seedream-pro", "1360x1024", "4:3", "1K" }));
        QCOMPARE(draft.negativePrompt(), QStringLiteral("灰暗、生冷色调、变形"));
    }

    // Editing always ends on gpt-image-2.5 in these rows, so the starting size matters: 2048x2048
    // is not offered there and yields clarity high, while 1024x1024 is shared and keeps its 1K.
    void startEdit_data()
    {
        QTest::addColumn<QVariant>("size");
        QTest::addColumn<QString>("startSize");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("with a size") << QVariant("1536x1024") << "2048x2048"
                                     << QStringList { "gpt-image-2.5", "1536x1024", "3:2", "high" };
        QTest::newRow("without size: the observer alone")
            << QVariant() << "2048x2048" << QStringList { "gpt-image-2.5", "1024x1024", "1:1", "high" };
        QTest::newRow("size not offered")
            << QVariant("2560x1440") << "1024x1024" << QStringList { "gpt-image-2.5", "1024x1024", "1:1", "1K" };
    }

    void startEdit()
    {
        QFETCH(QVariant, size);
        QFETCH(QString, startSize);
        QFETCH(QStringList, expected);
        CreateDraft draft;
        pick(draft, "seedream-lite", startSize);
        draft.setPrompt("old");
        draft.setNegativePrompt("neg");
        draft.setN(4);
        draft.applyIndustry(IndustryCatalog::demoIndustries().at(0));
        // Applying the industry may have moved engine and size, so the starting row is set again;
        // without this the expected clarity would depend on what the first catalogue entry
        // contains.
        pick(draft, "seedream-lite", startSize);
        draft.setReferenceImages({ jpegBytes(), jpegBytes() });

        draft.startEdit(pngBytes(), size.isNull() ? std::nullopt : std::optional(size.toString()));

        QCOMPARE(sizeState(draft), expected);
        QCOMPARE(draft.prompt(), QString());
        QCOMPARE(draft.negativePrompt(), QString());
        QVERIFY(!draft.industrySlug());
        QCOMPARE(draft.n(), 1);
        // The two earlier references must be replaced by the edited picture, not joined by it.
        QVERIFY(CreateDraft::sameImages(draft.referenceImages(), { pngBytes() }));
        QCOMPARE(draft.promptPlaceholderOverride(), CreateDraft::editPlaceholder);
    }

    void estimate_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("size");
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("references");
        QTest::addColumn<qint64>("credits");
        QTest::newRow("lite 1K one") << "seedream-lite"
                                     << "1024x1024" << 1 << 0 << qint64(10);
        QTest::newRow("lite 2K two with a reference") << "seedream-lite"
                                                      << "2048x2048" << 2 << 1 << qint64(50);
        // Differs from the row before only in having three references instead of one, and costs
        // the same 50: the surcharge depends on whether there are references, not on how many.
        QTest::newRow("references count once") << "seedream-lite"
                                               << "2048x2048" << 2 << 3 << qint64(50);
        // Four images for 120 come to 30 each, against 15 for a single 1024x1024 image on the same
        // engine, so both size and count enter the price.
        QTest::newRow("pro 4K four") << "seedream-pro"
                                     << "4096x3072" << 4 << 0 << qint64(120);
        QTest::newRow("gpt with a reference") << "gpt-image-2.5"
                                              << "1024x1024" << 1 << 1 << qint64(110);
        // Only the price treats a count below one as one. The draft keeps the raw value, and
        // submitBody_data() expects 0 to be sent as 0.
        QTest::newRow("n 0 priced as one") << "seedream-pro"
                                           << "1024x1024" << 0 << 0 << qint64(15);
        QTest::newRow("negative n priced as one") << "seedream-pro"
                                                  << "1024x1024" << -3 << 0 << qint64(15);
    }

    void estimate()
    {
        QFETCH(QString, model);
        QFETCH(QString, size);
        QFETCH(int, n);
        QFETCH(int, references);
        QFETCH(qint64, credits);
        CreateDraft draft;
        // The spy has to exist before pick, because choosing the model and size can already change
        // the estimate.
        QSignalSpy estimates(&draft, &CreateDraft::estimatedCreditsChanged);
        pick(draft, model, size);
        draft.setN(n);
        for (int i = 0; i < references; ++i)
            draft.appendReferenceImage(jpegBytes());
        QCOMPARE(draft.estimatedCredits(), credits);
        // A fresh draft costs 10, so a row that ends at 10 must stay silent and the others must
        // announce at least once. The exact number is left open, since the estimate may pass
        // through several values as the setters run.
        QCOMPARE(estimates.count() > 0, credits != 10);
    }

    void submitBody_data()
    {
        QTest::addColumn<QByteArray>("setup");
        QTest::addColumn<QJsonObject>("expected");
        // The expected URLs are assembled here with Qt's own base64 rather than with
        // CreateDraft::dataUrl, so a mistake there cannot hide by appearing on both sides.
        const QString png = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(pngBytes().data.toBase64());
        const QString jpeg
            = QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(jpegBytes().data.toBase64());
        // Having references turns the mode into image2image. The array is compared in order, so
        // PNG before JPEG must match the order in which they were set.
        QTest::newRow("trimmed prompt, references in order")
            << QByteArray("refs")
            << QJsonObject { { "prompt", "海边的灯塔" }, { "model", "seedream-lite" }, { "size", "1024x1024" },
                   { "n", 2 }, { "mode", "image2image" }, { "referenceImages", QJsonArray { png, jpeg } } };
        // A negative prompt that is blank after trimming leaves its key out altogether, and
        // watermarkOff shows up only in this row, where it is switched on.
        QTest::newRow("newline-only negative prompt left out, watermark sent")
            << QByteArray("watermark")
            << QJsonObject { { "prompt", "海边的灯塔" }, { "model", "seedream-lite" }, { "size", "1024x1024" },
                   { "n", 2 }, { "mode", "text2image" }, { "watermarkOff", true } };
        QTest::newRow("negative prompt trimmed, empty industry slug sent")
            << QByteArray("industry")
            << QJsonObject { { "prompt", "海边的灯塔" }, { "model", "seedream-lite" }, { "size", "1024x1024" },
                   { "n", 2 }, { "mode", "text2image" }, { "negativePrompt", "模糊" }, { "industrySlug", "" } };
        QTest::newRow("n 0 sent as 0") << QByteArray("zero")
                                       << QJsonObject { { "prompt", "海边的灯塔" }, { "model", "seedream-lite" },
                                              { "size", "1024x1024" }, { "n", 0 }, { "mode", "text2image" } };
    }

    void submitBody()
    {
        QFETCH(QByteArray, setup);
        QFETCH(QJsonObject, expected);
        CreateDraft draft;
        draft.setPrompt(QStringLiteral(" \n海边的灯塔\t\n"));
        draft.setN(2);
        if (setup == "refs")
            draft.setReferenceImages({ pngBytes(), jpegBytes() });
        if (setup == "watermark") {
            draft.setWatermarkOff(true);
            draft.setNegativePrompt(QStringLiteral("\n\n"));
        }
        if (setup == "industry") {
            draft.setNegativePrompt(QStringLiteral("  模糊 "));
            draft.setIndustrySlug(QString(""));
        }
        if (setup == "zero")
            draft.setN(0);
        // Building the body twice, before and after the JSON check, must give equal results, so
        // making a request does not depend on earlier calls.
        const CreateDraft::SubmitBody before = draft.makeSubmitBody();
        QCOMPARE(bodyJson(draft), expected);
        QVERIFY(draft.makeSubmitBody() == before);
    }

    void dataUrls_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("png") << pngBytes().data << "data:image/png;base64,";
        QTest::newRow("jpeg") << jpegBytes().data << "data:image/jpeg;base64,";
        // The label depends on the leading bytes alone: a complete PNG signature gives image/png,
        // and whatever else comes in is labelled image/jpeg, including a signature cut short.
        QTest::newRow("gif is labelled jpeg") << QByteArray("GIF89a....") << "data:image/jpeg;base64,";
        // The length is passed explicitly because of the zero bytes; without it the array would
        // end after RIFF.
        QTest::newRow("webp is labelled jpeg") << QByteArray("RIFF\0\0\0\0WEBP", 12) << "data:image/jpeg;base64,";
        QTest::newRow("short png prefix") << QByteArray("\x89PN", 3) << "data:image/jpeg;base64,";
    }

    void dataUrls()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, prefix);
        const QString url = CreateDraft::dataUrl(bytes);
        QVERIFY(url.startsWith(prefix));
        QCOMPARE(QByteArray::fromBase64(url.mid(prefix.size()).toLatin1()), bytes);
        // fromBase64 skips characters outside its alphabet by default, so line breaks in the URL
        // would pass the round trip above and need a check of their own.
        QVERIFY(!url.contains(QLatin1Char('\n')));
    }

    void preparedReferenceIsBoundedAndEncoded()
    {
        QImage wide(4096, 1024, QImage::Format_RGB32);
        // A new QImage has uninitialised pixels, so it is filled before being encoded.
        wide.fill(Qt::red);
        const std::optional<EncodedImage> prepared = CreateDraft::prepareReferenceImage(wide);
        QVERIFY(prepared);
        QCOMPARE(prepared->mimeType, QStringLiteral("image/jpeg"));
        QImage decoded;
        QVERIFY(decoded.loadFromData(prepared->data));
        // The longer side is brought down to 2048 and the other follows in proportion: 4096x1024
        // is halved to 2048x512.
        QCOMPARE(decoded.size(), QSize(2048, 512));
        // A null image gives an empty optional, so callers have to test the result before using
        // it.
        QVERIFY(!CreateDraft::prepareReferenceImage(QImage()));
    }

    void announcesOnlyChanges()
    {
        CreateDraft draft;
        QSignalSpy prompts(&draft, &CreateDraft::promptChanged);
        QSignalSpy refs(&draft, &CreateDraft::referenceImagesChanged);
        QSignalSpy placeholder(&draft, &CreateDraft::promptPlaceholderOverrideChanged);
        // These three calls assign what a fresh draft already holds, so none of the spies may
        // fire.
        draft.setPrompt(QString());
        draft.setReferenceImages({});
        draft.setPromptPlaceholderOverride(std::nullopt);
        QCOMPARE(prompts.count() + refs.count() + placeholder.count(), 0);
        draft.setReferenceImages({ jpegBytes() });
        draft.setReferenceImages({ jpegBytes() }); // equal bytes: silent
        QCOMPARE(refs.count(), 1);
        EncodedImage changed = jpegBytes();
        // One byte changes while length and type stay the same, so the second signal proves that
        // the contents are compared.
        changed.data[5] = 'X';
        draft.setReferenceImages({ changed });
        QCOMPARE(refs.count(), 2);
        draft.setPromptPlaceholderOverrideValue(QVariant("提示"));
        // A variant holding nullptr clears the override just as an absent value does, which makes
        // the second of the two signals.
        draft.setPromptPlaceholderOverrideValue(QVariant::fromValue(nullptr));
        QCOMPARE(placeholder.count(), 2);
        QVERIFY(!draft.promptPlaceholderOverride());
    }

    void clearSubmitted()
    {
        CreateDraft draft;
        draft.setPrompt("sent");
        draft.setReferenceImages({ pngBytes() });
        // The arguments are what was sent, not what to clear: prompt and references are emptied
        // here because they still equal the submitted ones.
        draft.clearSubmitted("sent", { pngBytes() });
        QCOMPARE(draft.prompt(), QString());
        QCOMPARE(draft.referenceCount(), 0);

        // Edited during the wait: both stay.
        draft.setPrompt("sent and more");
        draft.setReferenceImages({ pngBytes(), jpegBytes() });
        draft.clearSubmitted("sent", { pngBytes() });
        QCOMPARE(draft.prompt(), QStringLiteral("sent and more"));
        QCOMPARE(draft.referenceCount(), 2);
    }
};

// Q_OBJECT is used in a .cpp file, so the moc output has to be included after the class; without
// it the meta-object that finds the test slots would be undefined.
SORVEX_TEST_MAIN(CreateDraftTest)
#include "tst_createdraft.moc"
