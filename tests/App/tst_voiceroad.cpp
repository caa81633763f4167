#include "FakeVoice.h"
#include "RoadRun.h"
#include "ServiceFixture.h"
#include "SseBodies.h"
#include "TestMain.h"
#include "WindowDriver.h"

#include "App/SorvexApplication.h"
#include "Core/Design/ToastCenter.h"
#include "Core/State/GuestSessionArchive.h"
#include "Core/Voice/NRSpeechSpeaker.h"
#include "Core/Voice/NRVoicePlayer.h"
#include "Features/Copilot/CopilotPageController.h"
#include "Features/Copilot/CopilotStore.h"
#include "Features/Copilot/CopilotVoiceHost.h"
#include "Features/Create/CreateVoiceInput.h"
#include "ScriptedLinkOpener.h"

#include "Core/State/CreateDraft.h"

#include <QFile>
#include <QTemporaryDir>

#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>

Q_IMPORT_QML_PLUGIN(SorvexPlugin)

using namespace WindowDriver;

// Hold-to-talk through the real window on the assistant page, with a fake
// microphone, a scripted recogniser and speaker, and the real encoder: a
// hold dragged into the cancel zone sends nothing, one dragged into the
// transcribe zone fills the composer, one released in place sends a voice
// message whose bubble plays its clip; a reply is read aloud. With
// SORVEX_ROAD_SHOTS=<dir> both overlay forms' zones and the bubbles are pictured.
class VoiceRoadTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture;
    RoadShots shots { QStringLiteral("voice-") };

    static CopilotVoiceHost* host(QQuickWindow* window) { return window->findChild<CopilotVoiceHost*>(); }

    static QPointF centreOf(QQuickItem* item)
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    }

    // Holds the bar, moves to `to` (scene) if given, and waits until the
    // recording is long enough to keep.
    void hold(
        RoadRun& run, ScopedVoiceKit& kit, std::optional<QPointF> to, const QString& step, const QString& partial = {})
    {
        QQuickItem* bar = findVisible(run.window, "nrVoiceHoldBar");
        QVERIFY(bar);
        const QPoint start = centreOf(bar).toPoint();
        QTest::mousePress(run.window, Qt::LeftButton, {}, start);
        NRVoiceFlow* flow = host(run.window)->flow();
        QTRY_COMPARE(flow->step(), NRVoiceFlow::Step::Recording);
        QTRY_VERIFY(findVisible(run.window, "nrVoiceOverlay"));
        kit.capture.last->feed(1.0, 0.3);
        if (!partial.isEmpty())
            kit.recognizer.partial(partial);
        if (to) {
            // In two moves: up first (engages the zones), then onto the zone.
            QTest::mouseMove(run.window, QPoint(start.x(), start.y() - 60));
            QTest::mouseMove(run.window, to->toPoint());
        }
        fixture.clock().advance(800); // held long enough to keep
        QTRY_VERIFY(flow->recorder()->elapsed() >= 0.7);
        shots.take(run, step);
        QTest::mouseRelease(run.window, Qt::LeftButton, {}, to ? to->toPoint() : start);
        QTRY_COMPARE(flow->step(), NRVoiceFlow::Step::Idle);
    }

    // Holds the image page's record button until the recording is long
    // enough, releases it in place and waits for the confirm card.
    void holdRecordButton(
        RoadRun& run, ScopedVoiceKit& kit, NRVoiceFlow* flow, const QString& words, const QString& step)
    {
        QQuickItem* button = findVisible(run.window, "nrVoiceRecordButton");
        QVERIFY(button);
        const QPoint at = centreOf(button).toPoint();
        QTest::mousePress(run.window, Qt::LeftButton, {}, at);
        QTRY_COMPARE(flow->step(), NRVoiceFlow::Step::Recording);
        QTRY_VERIFY(findVisible(run.window, "nrVoiceOverlay"));
        kit.capture.last->feed(1.0, 0.3);
        if (!words.isEmpty()) {
            kit.recognizer.partial(words);
            QTRY_COMPARE(flow->recorder()->transcript(), words);
        }
        fixture.clock().advance(800);
        QTRY_VERIFY(flow->recorder()->elapsed() >= 0.7);
        shots.take(run, step);
        QTest::mouseRelease(run.window, Qt::LeftButton, {}, at);
        QTRY_COMPARE(flow->step(), NRVoiceFlow::Step::Confirm);
        QTRY_VERIFY(findVisible(run.window, "nrVoiceConfirmCard"));
    }

    // A press whose recording cannot start: the permission alert, with the
    // button to the sound settings only where the desktop has them.
    void permissionAlert(RoadRun& run, ScopedVoiceKit& kit, NRVoiceFlow* flow, bool settingsProgram)
    {
        QTemporaryDir bin;
        if (settingsProgram) {
            QFile program(bin.filePath(QStringLiteral("pavucontrol")));
            QVERIFY(program.open(QIODevice::WriteOnly));
            program.write("#!/bin/sh\n");
            program.close();
            QVERIFY(program.setPermissions(program.permissions() | QFileDevice::ExeOwner));
        }
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin.path()));
        auto restorePath = qScopeGuard([&path] { qputenv("PATH", path); });
        ScopedLinkOpener links;
        kit.capture.input = false;
        QQuickItem* button = findVisible(run.window, "nrVoiceRecordButton");
        QVERIFY(button);
        QTest::mousePress(run.window, Qt::LeftButton, {}, centreOf(button).toPoint());
        QTest::mouseRelease(run.window, Qt::LeftButton, {}, centreOf(button).toPoint());
        QTRY_VERIFY(flow->permissionDenied());
        QObject* dialog = run.window->findChild<QObject*>(QStringLiteral("voicePermissionDialog"));
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("opened").toBool());
        QVERIFY(findVisible(run.window, "cancelButton"));
        QCOMPARE(flow->step(), NRVoiceFlow::Step::Idle);
        shots.take(run, settingsProgram ? "image-permission-settings" : "image-permission-plain");
        if (settingsProgram) {
            clickVisible(run.window, "confirmButton");
            QCOMPARE(links.opener.started, (QList<QStringList> { { bin.filePath(QStringLiteral("pavucontrol")) } }));
        } else {
            QVERIFY(!findVisible(run.window, "confirmButton"));
            clickVisible(run.window, "cancelButton");
            QVERIFY(links.opener.started.isEmpty());
        }
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QVERIFY(!flow->permissionDenied());
        kit.capture.input = true;
    }

private Q_SLOTS:
    void init() { beginRoadRow(fixture); }
    void cleanup() { fixture.end(); }

    void road_data() { addAppearanceRows(); }
    void road()
    {
        QFETCH(QString, appearance);
        ScopedVoiceKit kit;
        ScriptedSpeechEngine engine;
        NRSpeechSpeaker::shared().setEngine(&engine);
        auto restore = qScopeGuard([] { NRSpeechSpeaker::shared().setEngine(nullptr); });

        RoadRun run;
        SorvexApplication::Options options;
        options.demoMode = true;
        options.section = AppSection::Copilot;
        fixture.service.route("GET", "/api/auth/me", FakeReply::fail(401, QStringLiteral("未登录")));
        const QString replyText = QStringLiteral("收到你的语音了，想画点什么？");
        fixture.service.route("POST", "/api/copilot/chat",
            FakeReply::stream({ SseBodies::delta(replyText), SseBodies::sse("done", { { "reply", replyText } }) }, 0));
        QVERIFY(run.start(appearance, options));
        QTRY_VERIFY(findVisible(run.window, "messageList"));
        CopilotStore* store = run.app->copilotStore();
        QTRY_VERIFY(store->sessionsLoaded());
        QTRY_VERIFY(host(run.window));
        NRVoiceFlow* flow = host(run.window)->flow();
        QVERIFY(flow->directFinish());
        QVERIFY(flow->twoZoneMode());

        clickVisible(run.window, "voiceToggle");
        QTRY_VERIFY(host(run.window)->voiceInputMode());
        QTRY_VERIFY(findVisible(run.window, "nrVoiceHoldBar"));
        shots.take(run, "voice-mode");

        // The overlay has measured its zones into the flow; drag into each.
        QTRY_VERIFY(!flow->cancelZoneFrame().isEmpty() && !flow->transcribeZoneFrame().isEmpty());

        hold(run, kit, flow->cancelZoneFrame().center() + QPointF(60, -60), "zone-cancel");
        QCOMPARE(store->messages().size(), 0);
        QVERIFY(kit.files().isEmpty());
        QVERIFY(!ToastCenter::shared().active());

        hold(run, kit, flow->transcribeZoneFrame().center() + QPointF(-60, -60), "zone-transcribe",
            QStringLiteral("画一只橘猫"));
        QTRY_COMPARE(run.window->findChild<CopilotPageController*>()->input(), QStringLiteral("画一只橘猫"));
        QVERIFY(!host(run.window)->voiceInputMode());
        QVERIFY(kit.files().isEmpty());

        // Back to voice; released in place: a voice message with its clip.
        clickVisible(run.window, "voiceToggle");
        QTRY_VERIFY(findVisible(run.window, "nrVoiceHoldBar"));
        hold(run, kit, std::nullopt, "hold-send");
        QTRY_VERIFY(!store->messages().isEmpty());
        const CopilotMessage sent = store->messages().constFirst();
        QVERIFY(sent.voice.has_value());
        QVERIFY(sent.voice->duration >= 0.7);
        QCOMPARE(kit.files(), QStringList { sent.voice->fileName });
        QTRY_VERIFY(findVisible(run.window, "nrVoiceBubble"));
        QTRY_VERIFY(!store->sending());
        shots.take(run, "bubble");

        // The bubble plays its clip (to its end, or at once without a sound device).
        QStringList seen;
        connect(&NRVoicePlayer::shared(), &NRVoicePlayer::playingFileChanged, this,
            [&seen] { seen.append(NRVoicePlayer::shared().playingFile()); });
        clickVisible(run.window, "nrVoiceBubble");
        QTRY_VERIFY(seen.contains(sent.voice->fileName));
        QTRY_COMPARE(NRVoicePlayer::shared().playingFile(), QString());
        disconnect(&NRVoicePlayer::shared(), nullptr, this, nullptr);

        // The reply is read aloud and stops when it ends.
        const CopilotMessage reply = store->messages().constLast();
        QCOMPARE(reply.role, QStringLiteral("assistant"));
        QTRY_VERIFY(findVisible(run.window, "nrSpeakButton"));
        clickVisible(run.window, "nrSpeakButton");
        QTRY_COMPARE(NRSpeechSpeaker::shared().speakingMessageID(), CopilotMessage::idText(reply.id));
        QCOMPARE(engine.spoken, QStringList { replyText });
        shots.take(run, "reading");
        engine.finishCurrent();
        QCOMPARE(NRSpeechSpeaker::shared().speakingMessageID(), QString());
        run.expectNoWarnings();
    }

    // The image page: the record button in the console, the card overlay
    // while it records, then the confirm card. "填入咒语" puts the words into
    // the prompt, "取消" keeps the prompt; the card's clip is deleted either
    // way. Without a recogniser the card says that no words were recognised
    // and offers nothing to fill. A recording that cannot start raises the
    // permission alert.
    void imagePageRoad_data() { addAppearanceRows(); }
    void imagePageRoad()
    {
        QFETCH(QString, appearance);
        ScopedVoiceKit kit;
        RoadRun run;
        SorvexApplication::Options options;
        options.demoMode = true;
        options.section = AppSection::Create;
        fixture.service.route("GET", "/api/auth/me", FakeReply::fail(401, QStringLiteral("未登录")));
        QVERIFY(run.start(appearance, options));
        QTRY_VERIFY(findVisible(run.window, "nrVoiceRecordButton"));
        auto* voice = run.window->findChild<CreateVoiceInput*>();
        QVERIFY(voice);
        NRVoiceFlow* flow = voice->flow();
        QVERIFY(!flow->directFinish());
        QVERIFY(!flow->twoZoneMode());
        CreateDraft* draft = run.app->createDraft();
        draft->setPrompt(QStringLiteral("旧的咒语"));

        const QString words = QStringLiteral("一只橘猫在屋顶看月亮");
        holdRecordButton(run, kit, flow, words, "image-recording");
        QCOMPARE(kit.files().size(), 1);
        QVERIFY(!findVisible(run.window, "nrVoiceSendVoice"));
        shots.take(run, "image-confirm");
        clickVisible(run.window, "nrVoiceUseText");
        QTRY_COMPARE(flow->step(), NRVoiceFlow::Step::Idle);
        QCOMPARE(draft->prompt(), words);
        QVERIFY(kit.files().isEmpty());
        QTRY_VERIFY(!findVisible(run.window, "nrVoiceConfirmCard"));

        holdRecordButton(run, kit, flow, QStringLiteral("不要这句"), "image-recording-again");
        clickVisible(run.window, "nrVoiceCancel");
        QTRY_COMPARE(flow->step(), NRVoiceFlow::Step::Idle);
        QCOMPARE(draft->prompt(), words);
        QVERIFY(kit.files().isEmpty());

        // No recogniser on this machine: no words, said so, nothing to fill.
        kit.recognizer.available = false;
        holdRecordButton(run, kit, flow, {}, "image-recording-unrecognised");
        auto* line = qobject_cast<QQuickItem*>(findVisible(run.window, "nrVoiceConfirmText"));
        QVERIFY(line);
        QCOMPARE(line->property("text").toString(), QStringLiteral("没有识别到文字"));
        QVERIFY(!findVisible(run.window, "nrVoiceUseText")->isEnabled());
        shots.take(run, "image-confirm-unrecognised");
        clickVisible(run.window, "nrVoiceCancel");
        QTRY_COMPARE(flow->step(), NRVoiceFlow::Step::Idle);
        QCOMPARE(draft->prompt(), words);
        QVERIFY(kit.files().isEmpty());
        kit.recognizer.available = true;

        permissionAlert(run, kit, flow, true);
        permissionAlert(run, kit, flow, false);

        // A card still waiting when the page leaves the screen takes its clip with it.
        holdRecordButton(run, kit, flow, words, "image-recording-left");
        QCOMPARE(kit.files().size(), 1);
        run.app->appState()->setSection(AppSection::Home);
        QTRY_VERIFY(kit.files().isEmpty());
        run.expectNoWarnings();
    }
};

SORVEX_TEST_MAIN(VoiceRoadTest)
#include "tst_voiceroad.moc"
