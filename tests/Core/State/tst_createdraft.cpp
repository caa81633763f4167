#include "TestMain.h"

#include "Core/State/CreateDraft.h"

#include <QSignalSpy>

class CreateDraftTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void applyIndustry_data()
    {
        QTest::addColumn<QString>("model");          // engine before
        QTest::addColumn<QString>("size");           // size row before
        QTest::addColumn<QString>("negative");       // negative prompt before
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QVariant>("presetModel");   // null: absent
        QTest::addColumn<QVariant>("presetSize");    // null: absent
        QTest::addColumn<QStringList>("expected");   // model, sizeId, ratio, clarity, negative
        const QVariant none;
        // clang-format off
        QTest::newRow("engine and size of the preset") << "seedream-lite" << "1024x1024" << "" << "food" << QVariant("seedream-pro") << QVariant("1360x1024")
            << QStringList{"seedream-pro", "1360x1024", "4:3", "1K", "灰暗、生冷色调、变形"};
        QTest::newRow("user's negative prompt stays") << "seedream-lite" << "1024x1024" << "不要人物" << "food" << none << none
            << QStringList{"seedream-lite", "1024x1024", "1:1", "1K", "不要人物"};
        QTest::newRow("blank negative prompt is filled") << "seedream-lite" << "1024x1024" << " \n\t" << "beauty" << none << none
            << QStringList{"seedream-lite", "1024x1024", "1:1", "1K", "手部畸形、指甲变形、模糊、廉价感"};
        QTest::newRow("unknown slug adds no negative prompt") << "seedream-lite" << "1024x1024" << "" << "pets" << none << none
            << QStringList{"seedream-lite", "1024x1024", "1:1", "1K", ""};
        QTest::newRow("unknown engine id ignored") << "seedream-lite" << "2048x2048" << "" << "media" << QVariant("gpt-image") << QVariant("1024x1360")
            << QStringList{"seedream-lite", "1024x1360", "3:4", "1K", "低清、噪点、构图歪斜"};
        QTest::newRow("empty engine id ignored") << "seedream-pro" << "2048x2048" << "x" << "media" << QVariant("") << none
            << QStringList{"seedream-pro", "2048x2048", "1:1", "2K", "x"};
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
        draft.setModel(model);
        if (size != QLatin1String("1024x1024")) {
            // Pick the row as the page would: ratio and clarity with it.
            const auto rows = CreateDraft::catalog().sizes(model);
            const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto &r) { return r.id == size; });
            QVERIFY(row != rows.end());
            draft.setSizeId(row->id);
            draft.setSelectedRatio(row->ratio);
            draft.setSelectedClarity(row->clarity);
        }
        draft.setNegativePrompt(negative);

        draft.applyIndustry(slug, presetModel.isNull() ? std::nullopt : std::optional(presetModel.toString()),
                            presetSize.isNull() ? std::nullopt : std::optional(presetSize.toString()));

        QCOMPARE((QStringList{draft.model(), draft.sizeId(), draft.selectedRatio(), draft.selectedClarity(),
                              draft.negativePrompt()}),
                 expected);
        QCOMPARE(draft.industrySlug(), slug);
        QCOMPARE(draft.industrySlugValue().toString(), slug);
    }

    void modelAssignment()
    {
        CreateDraft draft;
        QSignalSpy models(&draft, &CreateDraft::modelChanged);
        draft.setModel("seedream-lite"); // equal: no announcement
        QCOMPARE(models.count(), 0);
        draft.setModel("no-such-engine");
        QCOMPARE(draft.model(), QStringLiteral("seedream-lite"));
        // From a seedream-only size to gpt-image-2.5 and back.
        draft.setSizeId("4096x4096");
        draft.setModel("gpt-image-2.5");
        QCOMPARE((QStringList{draft.sizeId(), draft.selectedRatio(), draft.selectedClarity()}),
                 (QStringList{"1024x1024", "1:1", "high"}));
        draft.setSizeId("1536x1024");
        draft.setModel("seedream-pro");
        QCOMPARE((QStringList{draft.sizeId(), draft.selectedRatio(), draft.selectedClarity()}),
                 (QStringList{"1024x1024", "1:1", "1K"}));
        QCOMPARE(models.count(), 2);
    }

    void catalogCanBeReplaced()
    {
        CreateDraft::setCatalog({[](const QString &id) {
                                     return id == QLatin1String("only-engine")
                                         ? QList<CreateDraft::SizeRow>{{"800x600", "4:3", "S"}}
                                         : QList<CreateDraft::SizeRow>{};
                                 },
                                 [](const QString &) { return std::optional<QString>(QStringLiteral("none")); }});
        CreateDraft draft;
        draft.applyIndustry("x", QStringLiteral("only-engine"), QStringLiteral("800x600"));
        CreateDraft::setCatalog(CreateDraft::builtInCatalog());
        QCOMPARE(draft.model(), QStringLiteral("only-engine"));
        QCOMPARE(draft.sizeId(), QStringLiteral("800x600"));
        QCOMPARE(draft.selectedClarity(), QStringLiteral("S"));
        QCOMPARE(draft.negativePrompt(), QStringLiteral("none"));
    }
};

SORVEX_TEST_MAIN(CreateDraftTest)
#include "tst_createdraft.moc"
