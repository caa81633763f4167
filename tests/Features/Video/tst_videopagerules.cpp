/*
 * Checks the pure rules behind the video page: sizes, selection, prompt limits, texts, stage
 * states, media addresses and detail rows. Qt Test runs the private slots; where a slot has a
 * partner ending in _data, the partner fills a table first and the slot then runs once per row.
 * QFETCH reads inputs by column name and QTEST compares a result with the named column, so names
 * and types must agree between the two. Slots without a table make their checks in sequence. Tasks
 * come from one helper with fixed values, and each test overrides just the fields it is about.
 */
#include "TestMain.h"

#include "Features/Video/VideoPageRules.h"
#include "Shared/APIClient.h"

#include <QTest>

using namespace VideoPage;

// Test columns are carried by Qt's meta-type system, so this declaration lets addColumn and QFETCH
// handle an optional string. It has to stay at global scope, outside the namespace below.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
// The fixed duration, ratio and resolution show up in expected texts: detailRows_data expects "5s
// · 16:9 · 720p" from them, so changing a default here breaks those rows.
VideoTask job(const QString& id, const QString& status)
{
    VideoTask t;
    t.id = id;
    t.status = status;
    t.model = QStringLiteral("seedance-2.5");
    t.duration = 5;
    t.ratio = QStringLiteral("16:9");
    t.resolution = QStringLiteral("720p");
    return t;
}
// Builds a list from "id|status" strings, so "a|processing" becomes a row with id a and status
// processing. List order is kept, which matters because the selection rule prefers the front row.
QList<Row> rows(std::initializer_list<const char*> pairs)
{
    QList<Row> out;
    for (const char* pair : pairs) {
        const QStringList parts = QString::fromUtf8(pair).split(QLatin1Char('|'));
        // value() gives an empty string for a missing part where indexing would assert, so "a"
        // alone makes a row with an empty status.
        out << Row { parts.value(0), parts.value(1) };
    }
    return out;
}
} // namespace

// The video page's rules that need no pixels, each as a table of cases.
class VideoPageRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layout_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<double>("column");
        // 640 and 639 pin the breakpoint as inclusive. The column width does not depend on it: the
        // stacked case still expects 360.
        QTest::newRow("640 is wide") << 640.0 << true << 360.0;
        QTest::newRow("639 is stacked") << 639.0 << false << 360.0;
        // The column is 0.3 of the width, held between 360 and 400: 1000 gives 300 and is raised
        // to 360, 1300 gives 390 and stays, 1500 gives 450 and is cut to 400.
        QTest::newRow("1000 raised to 360") << 1000.0 << true << 360.0;
        QTest::newRow("1300 at 0.3") << 1300.0 << true << 390.0;
        QTest::newRow("1500 capped at 400") << 1500.0 << true << 400.0;
    }
    void layout()
    {
        QFETCH(double, width);
        QTEST(isWide(width), "wide");
        QTEST(consoleColumnWidth(width), "column");
    }

    void stage_data()
    {
        QTest::addColumn<double>("w");
        QTest::addColumn<double>("h");
        QTest::addColumn<QString>("ratio");
        QTest::addColumn<double>("stageW");
        QTest::addColumn<double>("stageH");
        // Width limits this case: 620 × 9 / 16 = 348.75. In the 9:16 row height limits instead:
        // 556 × 9 / 16 = 312.75.
        QTest::newRow("16:9 in 900x700") << 900.0 << 700.0 << "16:9" << 620.0 << 348.75;
        QTest::newRow("9:16 in 900x700") << 900.0 << 700.0 << "9:16" << 312.75 << 556.0;
        // The short area still gets a stage 160 high, and the width follows from the ratio: 160 ×
        // 16 / 9 = 284.444.
        QTest::newRow("16:9 in 900x250, floor") << 900.0 << 250.0 << "16:9" << 284.444 << 160.0;
        QTest::newRow("unreadable ratio as 16:9") << 900.0 << 700.0 << "wide" << 620.0 << 348.75;
        // Here the area's own width decides: 300 is 32 less than 332, well under the 620 seen in
        // the wide rows.
        QTest::newRow("narrow area") << 332.0 << 700.0 << "1:1" << 300.0 << 300.0;
    }
    void stage()
    {
        QFETCH(double, w);
        QFETCH(double, h);
        QFETCH(QString, ratio);
        QFETCH(double, stageW);
        QFETCH(double, stageH);
        VideoTask t = job("a", "succeeded");
        t.ratio = ratio;
        const QSizeF size = stageSize(w, h, t.aspectRatio());
        // A tolerance is needed because 284.444 in the table is a rounded 284.4444…, which Qt's
        // fuzzy comparison of doubles would reject.
        QVERIFY2(qAbs(size.width() - stageW) < 0.01, qPrintable(QString::number(size.width())));
        QVERIFY2(qAbs(size.height() - stageH) < 0.01, qPrintable(QString::number(size.height())));
    }

    void selection_data()
    {
        QTest::addColumn<QList<Row>>("before");
        QTest::addColumn<QList<Row>>("after");
        QTest::addColumn<std::optional<QString>>("selected");
        QTest::addColumn<std::optional<QString>>("expected");
        const std::optional<QString> none;
        // A job seen unfinished before and succeeded after wins over the current selection, so a
        // replaces b.
        QTest::newRow("a job that turns succeeded takes the stage")
            << rows({ "a|processing", "b|succeeded" }) << rows({ "a|succeeded", "b|succeeded" })
            << std::optional<QString>("b") << std::optional<QString>("a");
        QTest::newRow("two at once: the front one")
            << rows({ "a|processing", "b|queued" }) << rows({ "a|succeeded", "b|succeeded" }) << none
            << std::optional<QString>("a");
        // The id n has no earlier row, so it made no transition and the selection stays on b.
        QTest::newRow("arriving succeeded does not")
            << rows({ "b|succeeded" }) << rows({ "n|succeeded", "b|succeeded" }) << std::optional<QString>("b")
            << std::optional<QString>("b");
        // Failed does not count as unfinished, so a later success from it leaves the selection
        // alone.
        QTest::newRow("from failed does not")
            << rows({ "a|failed", "b|succeeded" }) << rows({ "a|succeeded", "b|succeeded" })
            << std::optional<QString>("b") << std::optional<QString>("b");
        QTest::newRow("a vanished selection moves to the first")
            << rows({ "a|succeeded", "b|failed" }) << rows({ "a|succeeded" }) << std::optional<QString>("b")
            << std::optional<QString>("a");
        QTest::newRow("an emptied list selects none")
            << rows({ "a|succeeded" }) << QList<Row> {} << std::optional<QString>("a") << none;
        QTest::newRow("no selection stays none") << rows({ "a|queued" }) << rows({ "a|processing" }) << none << none;
        // The first entry for a repeated id must count as its earlier status. If the later
        // "a|succeeded" counted, a would not have changed and b, which went from queued to
        // succeeded, would be picked.
        QTest::newRow("a repeated id does not stop the rule")
            << rows({ "a|processing", "a|succeeded", "b|queued" })
            << rows({ "a|succeeded", "a|succeeded", "b|succeeded" }) << none << std::optional<QString>("a");
    }
    void selection()
    {
        QFETCH(QList<Row>, before);
        QFETCH(QList<Row>, after);
        QFETCH(std::optional<QString>, selected);
        QTEST(nextSelection(before, after, selected), "expected");
    }

    void promptLength_data()
    {
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<bool>("tooLong");
        const QString face = QString::fromUtf8("👍🏽"); // one character, four code units
        QTest::newRow("2000 pass") << QString(2000, QLatin1Char('a')) << false;
        QTest::newRow("2001 refused") << QString(2001, QLatin1Char('a')) << true;
        // The raw string has 2005 characters, three blanks before and two after, yet passes
        // because the limit applies to the trimmed text.
        QTest::newRow("surrounding blanks do not count")
            << QStringLiteral("  \n") + QString(2000, QLatin1Char('a')) + QStringLiteral(" \n") << false;
        // The 2000 emoji take 8000 code units, so counting with QString::size() would wrongly
        // refuse them. The limit is on visible characters.
        QTest::newRow("2000 emoji pass") << face.repeated(2000) << false;
        QTest::newRow("2001 emoji refused") << face.repeated(2001) << true;
    }
    void promptLength()
    {
        QFETCH(QString, prompt);
        QTEST(promptTooLong(prompt), "tooLong");
    }

    void consoleTexts()
    {
        QCOMPARE(generateTitle(225), QStringLiteral("生成 · 225 积分"));
        QCOMPARE(paramsTitle(5, "16:9", "720p"), QStringLiteral("5s · 16:9 · 720p"));
        // The mode adds a closing note for image2video, while text2video in the next check adds
        // none.
        QCOMPARE(chargeNotes("E", 5, "16:9", "720p", "image2video").join(" · "),
            QStringLiteral("E · 5s · 16:9 · 720p · 图生视频"));
        QCOMPARE(
            chargeNotes("E", 10, "1:1", "1080p", "text2video").join(" · "), QStringLiteral("E · 10s · 1:1 · 1080p"));
        QCOMPARE(ratioLabel("image2video"), QStringLiteral("比例（跟随首帧图）"));
        QCOMPARE(ratioLabel("text2video"), QStringLiteral("比例"));
        QCOMPARE(appendPolished("", "新"), QStringLiteral("新"));
        // Trailing blanks of the old text are dropped before the newline, and an empty old text
        // gets no newline at all.
        QCOMPARE(appendPolished("旧  ", "新"), QStringLiteral("旧\n新"));
        // The type is told from the leading bytes, not from a file name. Only the prefix is
        // compared, 22 characters for png and 23 for jpeg, so the encoded payload is left out.
        QCOMPARE(imageDataUrl(QByteArray("\x89PNGxx", 6)).left(22), QStringLiteral("data:image/png;base64,"));
        QCOMPARE(imageDataUrl(QByteArray("\xFF\xD8\xFF", 3)).left(23), QStringLiteral("data:image/jpeg;base64,"));
    }

    void stageStates_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<std::optional<QString>>("videoUrl");
        QTest::addColumn<std::optional<QString>>("error");
        QTest::addColumn<VideoStageState::State>("state");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("hint");
        const std::optional<QString> none;
        const QString busy = QStringLiteral("引擎繁忙，请稍后重试");
        // The failure text is worked out from the error alone, whatever the status, so even a
        // queued task without an error expects the busy text.
        QTest::newRow("queued") << "queued" << none << none << VideoStageState::Active << busy << true;
        QTest::newRow("processing") << "processing" << none << none << VideoStageState::Active << busy << true;
        QTest::newRow("relative video") << "succeeded" << std::optional<QString>("/v/a.mp4") << none
                                        << VideoStageState::Playable << busy << true;
        QTest::newRow("no video") << "succeeded" << none << none << VideoStageState::Developed << busy << true;
        // A succeeded task whose address cannot be used is treated like one with no video:
        // Developed, not Playable and not Failed.
        QTest::newRow("unparsable http") << "succeeded" << std::optional<QString>("http://") << none
                                         << VideoStageState::Developed << busy << true;
        // A status outside the known ones falls to Failed.
        QTest::newRow("rendering fails") << "rendering" << none << none << VideoStageState::Failed << busy << true;
        QTest::newRow("empty error is absent")
            << "failed" << none << std::optional<QString>("") << VideoStageState::Failed << busy << true;
        // A task's own error replaces the busy text and also turns the status hint off. An empty
        // error, as in the row above, does neither.
        QTest::newRow("own error, no hint") << "failed" << none << std::optional<QString>("提示词违规")
                                            << VideoStageState::Failed << "提示词违规" << false;
    }
    void stageStates()
    {
        QFETCH(QString, status);
        QFETCH(std::optional<QString>, videoUrl);
        QFETCH(std::optional<QString>, error);
        VideoTask t = job("a", status);
        t.videoUrl = videoUrl;
        t.error = error;
        QTEST(stageState(t), "state");
        QTEST(failureText(t.error), "failure");
        QTEST(showsStatusHint(t.error), "hint");
        QCOMPARE(stageState(std::nullopt), VideoStageState::Empty);
    }

    void mediaAddresses()
    {
        VideoTask t = job("a", "succeeded");
        // The base comes from the shared client, so the check follows whatever address is
        // configured.
        const QString base = APIClient::shared().baseUrl().toString();
        t.videoUrl = QStringLiteral("/media/a.mp4");
        const QUrl withSlash = videoUrl(t);
        t.videoUrl = QStringLiteral("media/a.mp4");
        // A relative path resolves to the same address with or without its leading slash.
        QCOMPARE(videoUrl(t), withSlash);
        QVERIFY(withSlash.toString().startsWith(base));
        t.videoUrl = QStringLiteral("https://cdn.example/x.mp4");
        // An absolute address is passed through without the base.
        QCOMPARE(videoUrl(t), QUrl("https://cdn.example/x.mp4"));
        QVERIFY(canExport(t));
        // Only the status changes here while the address stays set, so a usable address alone does
        // not allow export.
        t.status = QStringLiteral("failed");
        QVERIFY(!canExport(t));
        // An id from the service never leads out of the temporary folder.
        QCOMPARE(exportFileName("v-1"), QStringLiteral("tolven-v-1.mp4"));
        // Dots and slashes each become an underscore: "../../" gives six, and the slash before x
        // gives one more. The hyphen in "v-1" above is kept.
        QCOMPARE(exportFileName("../../etc/x"), QStringLiteral("tolven-______etc_x.mp4"));
    }

    void detailRows_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<std::optional<QString>>("mode");
        QTest::addColumn<bool>("demo");
        QTest::addColumn<std::optional<QString>>("error");
        QTest::addColumn<QStringList>("expected");
        const std::optional<QString> none;
        // An unknown model and, in the rows below, an empty one fall back to the same engine name,
        // and a missing mode reads as text to video.
        QTest::newRow("unknown engine, text mode")
            << "mystery" << none << false << none
            << QStringList { "引擎=Sorvex引擎", "方式=文生视频", "参数=5s · 16:9 · 720p" };
        // The demo flag adds a closing row, while the empty error adds no failure row even though
        // the task's status is failed.
        QTest::newRow("demo job") << "" << std::optional<QString>("image2video") << true << std::optional<QString>("")
                                  << QStringList { "引擎=Sorvex引擎", "方式=图生视频", "参数=5s · 16:9 · 720p",
                                         "模式=演示（占位成片）" };
        QTest::newRow("failure reason") << "" << none << false << std::optional<QString>("超时")
                                        << QStringList { "引擎=Sorvex引擎", "方式=文生视频", "参数=5s · 16:9 · 720p",
                                               "失败原因=超时" };
    }
    void detailRows()
    {
        QFETCH(QString, model);
        QFETCH(std::optional<QString>, mode);
        QFETCH(bool, demo);
        QFETCH(std::optional<QString>, error);
        VideoTask t = job("a", "failed");
        t.model = model;
        t.mode = mode;
        t.demo = demo;
        t.error = error;
        QStringList got;
        // The qualifier is required: inside the class, the test slot detailRows hides the
        // namespace function of that name. Joining label and value as "label=value" lets one list
        // comparison check content, order and count.
        for (const DetailRow& row : VideoPage::detailRows(t))
            got << row.label + "=" + row.value;
        QTEST(got, "expected");
    }
};

// Because the Q_OBJECT class lives in a .cpp file, moc's output has to be included after it, or
// its meta-object code would be missing at link time.
SORVEX_TEST_MAIN(VideoPageRulesTest)
#include "tst_videopagerules.moc"
