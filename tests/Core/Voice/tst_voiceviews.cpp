// What the voice views show: bubble bars and lengths, the overlay's clock,
// countdown and hints, and the chat's choice of a voice message's text.

#include "TestMain.h"

#include "Core/State/AppState.h"
#include "Core/State/CreateDraft.h"
#include "Core/State/GenerationStore.h"
#include "Core/Voice/NRVoiceLook.h"
#include "Core/Voice/NRVoiceRecorder.h"
#include "Features/Copilot/CopilotPageController.h"
#include "Features/Copilot/CopilotStore.h"
#include "Features/Copilot/CopilotVoiceHost.h"

using Armed = NRVoiceRecorder::ArmedAction;

// Checks, mostly through tables of input and expected output, the plain functions from which the
// voice views take their texts, bar heights and warnings. No view, microphone or clock is
// involved: elapsed times, armed actions and transcripts are passed in directly. The rows sit on
// the edges where a text or count changes, so a shift in rounding or precedence shows up as a
// failing row. User-visible texts are compared word for word and must be changed here together
// with the code.
class TestVoiceViews : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The bar counts fit 1.6 bars a second, rounded down and held between 6 and 20: 5 s gives 8,
    // and 12.49 s gives 19.98 and so 19, while 12.5 s reaches 20. The length is rounded to the
    // nearest second with halves going up, so 2.5 s shows 3. It is at least 1, even for a negative
    // duration.
    void bubble_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<double>("duration");
        QTest::addColumn<int>("bars");
        QTest::addColumn<QString>("length");
        QTest::newRow("0.4 s") << "x" << 0.4 << 6 << QStringLiteral("1″");
        QTest::newRow("1.4 s") << "x" << 1.4 << 6 << QStringLiteral("1″");
        QTest::newRow("2.5 s") << "x" << 2.5 << 6 << QStringLiteral("3″");
        QTest::newRow("5 s") << "abc" << 5.0 << 8 << QStringLiteral("5″");
        QTest::newRow("12.49 s") << "x" << 12.49 << 19 << QStringLiteral("12″");
        QTest::newRow("12.5 s") << "x" << 12.5 << 20 << QStringLiteral("13″");
        QTest::newRow("59.6 s") << "x" << 59.6 << 20 << QStringLiteral("60″");
        QTest::newRow("negative") << "x" << -3.0 << 6 << QStringLiteral("1″");
    }
    void bubble()
    {
        QFETCH(QString, fileName);
        QFETCH(double, duration);
        QFETCH(int, bars);
        QFETCH(QString, length);
        const QList<qreal> heights = NRVoiceLook::bars(fileName, duration);
        QCOMPARE(heights.size(), bars);
        // The range keeps each bar visible and inside the bubble, whatever the file name yields.
        for (qreal h : heights)
            QVERIFY(h >= 0.25 && h <= 0.94);
        // Heights must be repeatable, as a bubble drawn again would otherwise change its shape for
        // the same clip.
        QCOMPARE(NRVoiceLook::bars(fileName, duration), heights); // the same clip, the same bars
        QCOMPARE(NRVoiceLook::durationText(duration), length);
    }

    // Pins the exact heights for one name, so a change to how they are derived from the name does
    // not slip through unnoticed.
    void barsOfAbc()
    {
        const QList<qreal> expected { 0.59, 0.62, 0.65, 0.68, 0.71, 0.86, 0.89, 0.92 };
        const QList<qreal> bars = NRVoiceLook::bars(QStringLiteral("abc"), 5);
        // The sizes are compared first because a failure returns here, which keeps the index below
        // within both lists.
        QCOMPARE(bars.size(), expected.size());
        for (qsizetype i = 0; i < bars.size(); ++i)
            QVERIFY2(qAbs(bars[i] - expected[i]) < 1e-9, qPrintable(QString::number(i)));
        // Two seconds call for the minimum of 6 bars, and these equal the first 6 of the longer
        // clip. The duration therefore decides only how many bars there are, not their heights.
        QCOMPARE(NRVoiceLook::bars(QStringLiteral("abc"), 2), bars.first(6));
    }

    // Below 50 s the line shows elapsed time rounded down, so 7.9 reads 0:07, and the warning is
    // -1 for none. From 50 s it counts down with the remainder rounded up: 55.5 leaves 4.5 and
    // shows 5, so 0 appears only once the minute is over. At 60.2 the result stays 0 and does not
    // go negative.
    void clockLine_data()
    {
        QTest::addColumn<double>("elapsed");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("warning");
        QTest::newRow("7.9") << 7.9 << QStringLiteral("0:07 / 1:00") << -1;
        QTest::newRow("49.99") << 49.99 << QStringLiteral("0:49 / 1:00") << -1;
        QTest::newRow("50") << 50.0 << QStringLiteral("还有 10 秒") << 10;
        QTest::newRow("55.5") << 55.5 << QStringLiteral("还有 5 秒") << 5;
        QTest::newRow("59.99") << 59.99 << QStringLiteral("还有 1 秒") << 1;
        QTest::newRow("60.2") << 60.2 << QStringLiteral("还有 0 秒") << 0;
    }
    void clockLine()
    {
        QFETCH(double, elapsed);
        QFETCH(QString, line);
        QFETCH(int, warning);
        QCOMPARE(NRVoiceLook::clockLine(elapsed), line);
        QCOMPARE(NRVoiceLook::remainingWarning(elapsed), warning);
        // Sixty seconds have to carry into the minutes and not read 0:60.
        QCOMPARE(NRVoiceLook::clock(60), QStringLiteral("1:00"));
    }

    // Engagement comes before the armed action: while the zones are not engaged the hint promises
    // a voice message, even with cancel armed. Only an engaged cancel is marked as danger.
    void zoneHint_data()
    {
        QTest::addColumn<bool>("engaged");
        QTest::addColumn<Armed>("armed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("danger");
        QTest::newRow("not engaged, over cancel") << false << Armed::Cancel << QStringLiteral("松手 发语音") << false;
        QTest::newRow("engaged, send") << true << Armed::Send << QStringLiteral("松手 发语音") << false;
        QTest::newRow("engaged, transcribe")
            << true << Armed::Transcribe << QStringLiteral("松开手指，转文字") << false;
        QTest::newRow("engaged, cancel") << true << Armed::Cancel << QStringLiteral("松开手指，取消发送") << true;
    }
    void zoneHint()
    {
        QFETCH(bool, engaged);
        QFETCH(Armed, armed);
        QFETCH(QString, text);
        QFETCH(bool, danger);
        // The action is passed as an int and the answer comes back as a map, so the text and its
        // danger flag are read by key. A misspelt key would give an empty value, not an error.
        const QVariantMap hint = NRVoiceLook::zoneHint(engaged, int(armed));
        QCOMPARE(hint.value("text").toString(), text);
        QCOMPARE(hint.value("danger").toBool(), danger);
    }

    // Starting overrides everything else, so the first row shows the starting text in both places
    // even though a transcript is present. After that the hint follows the armed action, and the
    // live text shows the transcript, or the listening text while there is none.
    void cardTexts_data()
    {
        QTest::addColumn<bool>("starting");
        QTest::addColumn<bool>("transcribe");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("transcript");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("live");
        QTest::newRow("starting with a transcript")
            << true << false << false << "你好" << QStringLiteral("正在启动录音…") << QStringLiteral("正在启动录音…");
        QTest::newRow("listening") << false << false << false << "" << QStringLiteral("松开 发送 · 上滑 取消")
                                   << QStringLiteral("正在聆听…");
        QTest::newRow("transcribe") << false << true << false << "你好" << QStringLiteral("松开手指，转换成文字")
                                    << QStringLiteral("你好");
        QTest::newRow("cancel") << false << false << true << "" << QStringLiteral("松开手指，取消发送")
                                << QStringLiteral("正在聆听…");
    }
    void cardTexts()
    {
        QFETCH(bool, starting);
        QFETCH(bool, transcribe);
        QFETCH(bool, cancel);
        QFETCH(QString, transcript);
        QFETCH(QString, hint);
        QFETCH(QString, live);
        QCOMPARE(NRVoiceLook::cardHint(starting, transcribe, cancel).value("text").toString(), hint);
        // The live text does not take the armed action at all, so arming cancel changes the hint
        // but leaves the words on the card.
        QCOMPARE(NRVoiceLook::liveText(starting, transcript).value("text").toString(), live);
    }

    // The confirm card never offers a voice message where it cannot send one.
    void confirmText_data()
    {
        // Words are passed through with their surrounding spaces, but a transcript of spaces alone
        // counts as having no words. In that case the flag decides whether sending as plain voice
        // is mentioned.
        QTest::addColumn<QString>("transcript");
        QTest::addColumn<bool>("allowVoiceSend");
        QTest::addColumn<QString>("text");
        QTest::newRow("words") << " 你好 " << false << " 你好 ";
        QTest::newRow("no words, voice can be sent") << "  " << true << "没有识别到文字，可以作为纯语音发送";
        QTest::newRow("no words, no voice messages") << "" << false << "没有识别到文字";
    }
    void confirmText()
    {
        QFETCH(QString, transcript);
        QFETCH(bool, allowVoiceSend);
        QFETCH(QString, text);
        QCOMPARE(NRVoiceLook::confirmText(transcript, allowVoiceSend), text);
    }

    // A voice message without recognised words carries a bracketed placeholder as its content.
    // That placeholder must not be shown as if it had been spoken, so the result is empty unless a
    // transcript was stored later. Content that is real text is shown as it is.
    void voiceRowTranscript_data()
    {
        QTest::addColumn<QString>("content");
        // An invalid QVariant stands for a message with no stored transcript, which is a different
        // case from a stored string.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("placeholder without text") << QStringLiteral("[语音消息 · 3″]") << QVariant() << QString();
        QTest::newRow("placeholder, transcribed later")
            << QStringLiteral("[语音消息 · 3″]") << QVariant(QStringLiteral("后来识别的"))
            << QStringLiteral("后来识别的");
        QTest::newRow("recognised words") << QStringLiteral("画只猫") << QVariant() << QStringLiteral("画只猫");
    }
    void voiceRowTranscript()
    {
        QFETCH(QString, content);
        QFETCH(QVariant, stored);
        QFETCH(QString, shown);
        QCOMPARE(CopilotVoiceRows::transcriptOf(content, stored), shown);
    }
};

SORVEX_TEST_MAIN(TestVoiceViews)
#include "tst_voiceviews.moc"
