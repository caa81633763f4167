/*
 * Pins the video engines: ids, display names, resolutions, durations, rates per second and the
 * combinations that may be requested. rows() checks what is shown for each engine and rates() what
 * a resolution costs. combinations() then tries listed and unlisted values together, because a
 * rate is returned even for a resolution the engine does not offer. Only isComboAllowed tells
 * whether a request is valid.
 */
#include "TestMain.h"

#include "Core/Models/VideoCatalog.h"

Q_DECLARE_METATYPE(NRVideoModel)

class VideoCatalogTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void engines()
    {
        QCOMPARE(NRVideoModel::allCases(),
            QList<NRVideoModel>({ NRVideoModel::seedance25, NRVideoModel::seedance20, NRVideoModel::hailuo23 }));
        // Each raw id must lead back to its own engine; the two ids below show that a shortened or
        // capitalised one is refused.
        for (const NRVideoModel model : NRVideoModel::allCases())
            QCOMPARE(NRVideoModel::fromRawValue(model.rawValue()), std::optional<NRVideoModel>(model));
        QVERIFY(!NRVideoModel::fromRawValue(QStringLiteral("seedance-2")));
        QVERIFY(!NRVideoModel::fromRawValue(QStringLiteral("Seedance-2.5")));
    }

    void rows_data()
    {
        QTest::addColumn<NRVideoModel>("model");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QStringList>("resolutionLabels");
        QTest::addColumn<QList<qint64>>("durations");
        QTest::addColumn<qint64>("defaultDuration");
        QTest::addColumn<QString>("priceLabel");
        // The price label spans the engine's lowest and highest rate, here 20 for 480p and 110 for
        // 1080p. It has to be changed together with the rates in rates_data().
        QTest::newRow("seedance25") << NRVideoModel(NRVideoModel::seedance25)
                                    << QString::fromUtf16(u"Sorvex\u00B7Tessik S2.5")
                                    << QStringList { "480p 流畅", "720p 标准", "1080p 高清" } << QList<qint64> { 5, 10 }
                                    << qint64(5) << QString::fromUtf16(u"20\u2013110 分/秒");
        QTest::newRow("seedance20") << NRVideoModel(NRVideoModel::seedance20)
                                    << QString::fromUtf16(u"Sorvex\u00B7Tessik S2")
                                    << QStringList { "480p 流畅", "720p 标准", "1080p 高清" } << QList<qint64> { 5, 10 }
                                    << qint64(5) << QString::fromUtf16(u"15\u201390 分/秒");
        // This engine writes its resolutions with a capital P and starts at 6 seconds, not 5. The
        // 1080P label itself carries the 6 second limit that combinations() checks.
        QTest::newRow("hailuo23") << NRVideoModel(NRVideoModel::hailuo23)
                                  << QString::fromUtf16(u"Sorvex\u00B7Tessik M2.3")
                                  << QStringList { "768P 标准", "1080P 高清（限 6s）" } << QList<qint64> { 6, 10 }
                                  << qint64(6) << QString::fromUtf16(u"15\u201325 分/秒");
    }
    void rows()
    {
        QFETCH(NRVideoModel, model);
        QFETCH(QString, displayName);
        QFETCH(QStringList, resolutionLabels);
        QFETCH(QList<qint64>, durations);
        QFETCH(qint64, defaultDuration);
        QFETCH(QString, priceLabel);
        QCOMPARE(model.displayName(), displayName);
        QStringList labels;
        for (const NRVideoResolution& resolution : model.resolutions())
            labels.append(resolution.label);
        QCOMPARE(labels, resolutionLabels);
        QCOMPARE(model.durations(), durations);
        // In each row the default is the first of the listed durations.
        QCOMPARE(model.defaultDuration(), defaultDuration);
        QCOMPARE(model.priceLabel(), priceLabel);
    }

    void rates_data()
    {
        QTest::addColumn<NRVideoModel>("model");
        QTest::addColumn<QString>("resolution");
        QTest::addColumn<qint64>("rate");
        const NRVideoModel s25 = NRVideoModel::seedance25;
        const NRVideoModel s20 = NRVideoModel::seedance20;
        const NRVideoModel h23 = NRVideoModel::hailuo23;
        QTest::newRow("s25 480p") << s25 << "480p" << qint64(20);
        QTest::newRow("s25 720p") << s25 << "720p" << qint64(45);
        QTest::newRow("s25 1080p") << s25 << "1080p" << qint64(110);
        // An unlisted resolution is not an error: it gets this engine's 720p rate of 45.
        QTest::newRow("s25 unlisted") << s25 << "4K" << qint64(45);
        // Resolution ids are case-sensitive, so "1080P" is charged the fallback of 45 and not the
        // 110 of "1080p".
        QTest::newRow("s25 upper-case P unlisted") << s25 << "1080P" << qint64(45);
        QTest::newRow("s20 480p") << s20 << "480p" << qint64(15);
        QTest::newRow("s20 1080p") << s20 << "1080p" << qint64(90);
        // The empty string takes the same way as other unlisted values; the fallback of 35 lies
        // between the rates for 480p and 1080p.
        QTest::newRow("s20 unlisted") << s20 << "" << qint64(35);
        QTest::newRow("h23 768P") << h23 << "768P" << qint64(15);
        QTest::newRow("h23 1080P") << h23 << "1080P" << qint64(25);
        QTest::newRow("h23 unlisted 720p") << h23 << "720p" << qint64(15);
        // The reverse of the s25 case: this engine lists "1080P", so the lower-case id falls back
        // to 15, the 768P rate, instead of 25.
        QTest::newRow("h23 lower-case 1080p") << h23 << "1080p" << qint64(15);
    }
    void rates()
    {
        QFETCH(NRVideoModel, model);
        QFETCH(QString, resolution);
        QFETCH(qint64, rate);
        QCOMPARE(model.ratePerSec(resolution), rate);
    }

    void combinations()
    {
        // Exactly these combinations are allowed, over every listed and some unlisted values.
        const QSet<QString> allowed { "seedance-2.5 480p 5", "seedance-2.5 480p 10", "seedance-2.5 720p 5",
            "seedance-2.5 720p 10", "seedance-2.5 1080p 5", "seedance-2.5 1080p 10", "seedance-2.0 480p 5",
            "seedance-2.0 480p 10", "seedance-2.0 720p 5", "seedance-2.0 720p 10", "seedance-2.0 1080p 5",
            "seedance-2.0 1080p 10", "minimax-hailuo-2.3 768P 6", "minimax-hailuo-2.3 768P 10",
            "minimax-hailuo-2.3 1080P 6" };
        const QStringList resolutions { "480p", "720p", "1080p", "768P", "1080P", "4K", "" };
        // Zero, negative and too long durations are mixed in. With 3 engines, 7 resolutions and 6
        // durations that makes 126 checks, of which 111 must be refused.
        const QList<qint64> durations { 0, 5, 6, 10, 15, -5 };
        for (const NRVideoModel model : NRVideoModel::allCases()) {
            for (const QString& resolution : resolutions) {
                for (const qint64 duration : durations) {
                    // The key has to be spelled just like the set's entries. An empty resolution
                    // leaves two spaces in a row, which matches no entry, so a refusal is
                    // expected.
                    const QString combo = QStringLiteral("%1 %2 %3").arg(model.rawValue(), resolution).arg(duration);
                    // The combination is passed as the message, since a failure inside three loops
                    // would not show which values caused it.
                    QVERIFY2(model.isComboAllowed(resolution, duration) == allowed.contains(combo), qPrintable(combo));
                }
            }
        }
    }
};

SORVEX_TEST_MAIN(VideoCatalogTest)
#include "tst_video_catalog.moc"
