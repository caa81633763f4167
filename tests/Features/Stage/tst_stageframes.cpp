/*
 * Checks how a generation job becomes stage frames, what each frame reports about itself, and how
 * the list model keeps its rows as jobs change. In the table-driven tests a slot ending in _data
 * fills rows, many of them with jobs from makeJob, and the slot of the same name without the
 * suffix fetches one row and compares. Frame tests call stageFrames or build a StageFrame by hand
 * and need no model; the model tests feed jobs in through setJobs and applyJob and read them back
 * through frameAt. Frame ids, made of the job's id and a suffix, tie these together, because the
 * model's selection is held as such an id.
 */
#include "TestMain.h"

#include "Features/Stage/StageFrame.h"
#include "Features/Stage/StageModel.h"
#include "Shared/APIClient.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace {
// Each job gets the id g1, which is why the expected frame ids begin with it; a test with several
// jobs must overwrite the id. The demo flag has three values, and leaving it unset is a case of
// its own beside true and false.
Generation makeJob(
    const QString& status, qint64 n = 1, std::optional<bool> demo = std::nullopt, const QStringList& images = {})
{
    Generation g;
    g.id = QStringLiteral("g1");
    g.status = status;
    g.prompt = QStringLiteral("雪山");
    g.n = n;
    g.demo = demo;
    g.images = images;
    return g;
}

// Holds two paths relative to the service and one absolute address; mid() cuts shorter lists from
// it where a row needs fewer pictures.
const QStringList kThree { QStringLiteral("/files/a.png"), QStringLiteral("/files/b.png"),
    QStringLiteral("https://cdn.example/c.png") };
} // namespace

class StageFramesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The rows pin down the order of the decision. A succeeded job with pictures gives one "#img"
    // frame for each; failing that, a succeeded demo job with n above 1 gives "#demo" frames;
    // anything else is the single frame "#0".
    void framesOfAJob_data()
    {
        QTest::addColumn<Generation>("job");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<int>("state");

        QTest::newRow("succeeded, three pictures")
            << makeJob("succeeded", 3, std::nullopt, kThree) << QStringList { "g1#img0", "g1#img1", "g1#img2" }
            << int(StageState::Developed);
        // The picture list sets the number of frames, not n: the job asks for 4 but lists one
        // picture, so a single frame g1#img0 comes out.
        QTest::newRow("succeeded demo, pictures win over demo") << makeJob("succeeded", 4, true,
            kThree.mid(0, 1)) << QStringList { "g1#img0" } << int(StageState::Developed);
        QTest::newRow("succeeded demo without pictures, n 4")
            << makeJob("succeeded", 4, true) << QStringList { "g1#demo0", "g1#demo1", "g1#demo2", "g1#demo3" }
            << int(StageState::Developed);
        // A demo job with n 1 keeps the plain suffix "#0"; "#demo0" appears only when there are
        // several frames to tell apart.
        QTest::newRow("succeeded demo without pictures, n 1")
            << makeJob("succeeded", 1, true) << QStringList { "g1#0" } << int(StageState::Developed);
        QTest::newRow("succeeded, demo false, no pictures")
            << makeJob("succeeded", 4, false) << QStringList { "g1#0" } << int(StageState::Developed);
        QTest::newRow("succeeded, demo absent, no pictures")
            << makeJob("succeeded", 4) << QStringList { "g1#0" } << int(StageState::Developed);
        // The demo flag splits a job only once it has succeeded, so n 4 still means one active
        // frame while it is processing.
        QTest::newRow("running demo, n 4")
            << makeJob("processing", 4, true) << QStringList { "g1#0" } << int(StageState::Active);
        QTest::newRow("queued") << makeJob("queued") << QStringList { "g1#0" } << int(StageState::Active);
        QTest::newRow("rendering, pictures already listed")
            << makeJob("rendering", 3, std::nullopt, kThree) << QStringList { "g1#0" } << int(StageState::Active);
        QTest::newRow("failed") << makeJob("failed") << QStringList { "g1#0" } << int(StageState::Failed);
        QTest::newRow("cancelled") << makeJob("cancelled") << QStringList { "g1#0" } << int(StageState::Failed);
        // Status words are compared with their case: "Succeeded" is not "succeeded", so the job
        // reads as failed and its three pictures are left out.
        QTest::newRow("status in other case")
            << makeJob("Succeeded", 1, std::nullopt, kThree) << QStringList { "g1#0" } << int(StageState::Failed);
        // The expected ids are built from maxDemoFrames itself, so the row keeps holding when that
        // limit changes.
        QTest::newRow("demo with a huge count is capped") << makeJob("succeeded", 1'000'000'000, true) << [] {
            QStringList ids;
            for (int i = 0; i < maxDemoFrames; ++i)
                ids << QStringLiteral("g1#demo%1").arg(i);
            return ids;
        }() << int(StageState::Developed);
    }
    void framesOfAJob()
    {
        QFETCH(Generation, job);
        QFETCH(QStringList, ids);
        QFETCH(int, state);
        const QList<StageFrame> frames = stageFrames(job);
        QStringList got;
        for (int i = 0; i < frames.size(); ++i) {
            got << frames.at(i).id;
            // The index follows the position in the list for every kind of frame, also for demo
            // frames and the single "#0", which gets 0.
            QCOMPARE(frames.at(i).imageIndex, i);
            QCOMPARE(frames.at(i).gen, job);
            QCOMPARE(int(frames.at(i).state()), state);
        }
        QCOMPARE(got, ids);
        // Capacity equal to size means the list was allocated for just the frames it holds.
        // Reserving by the raw n would fail the capped row here even with correct ids.
        QCOMPARE(frames.capacity(), frames.size());
    }

    void noFrameIsEmpty()
    {
        // There are two ways to have nothing on the stage, no job at all and a default-built
        // frame, and both must read as Empty.
        QCOMPARE(stageState(std::nullopt), StageState::Empty);
        QCOMPARE(StageFrame {}.state(), StageState::Empty);
    }

    void imagePath_data()
    {
        QTest::addColumn<Generation>("job");
        QTest::addColumn<int>("index");
        // An invalid QVariant stands for "no path expected", which keeps that case apart from an
        // empty string.
        QTest::addColumn<QVariant>("path");
        QTest::newRow("third picture") << makeJob("succeeded", 3, std::nullopt, kThree) << 2 << QVariant(kThree.at(2));
        // Three pictures have the indexes 0 to 2, so 3 is the first one past the end.
        QTest::newRow("index past the pictures") << makeJob("succeeded", 3, std::nullopt, kThree) << 3 << QVariant();
        QTest::newRow("negative index") << makeJob("succeeded", 3, std::nullopt, kThree) << -1 << QVariant();
        QTest::newRow("running job listing pictures")
            << makeJob("processing", 3, std::nullopt, kThree) << 0 << QVariant();
        QTest::newRow("demo frame") << makeJob("succeeded", 4, true) << 1 << QVariant();
        QTest::newRow("succeeded without pictures") << makeJob("succeeded") << 0 << QVariant();
    }
    void imagePath()
    {
        QFETCH(Generation, job);
        QFETCH(int, index);
        QFETCH(QVariant, path);
        // Built by hand because stageFrames hands out only indexes that belong to its list, while
        // the rows also need -1 and 3.
        const StageFrame frame { QStringLiteral("x"), job, index };
        const auto got = frame.imagePath();
        QCOMPARE(got.has_value(), path.isValid());
        if (got)
            QCOMPARE(*got, path.toString());
    }

    void pictureUrlFallsBackToThumbnail()
    {
        APIClient client(QUrl(QStringLiteral("https://svc.example")));
        // pictureUrl joins relative paths to the shared client's base address, so "/thumbs/t.png"
        // can become a full address only while a client is set.
        APIClient::setShared(&client);
        Generation job = makeJob("succeeded");
        job.thumbUrl = QStringLiteral("/thumbs/t.png");
        QCOMPARE(stageFrames(job).constFirst().pictureUrl(), QUrl("https://svc.example/thumbs/t.png"));
        // An empty picture entry is still the frame's own picture: no fallback.
        job.images = { QString() };
        QVERIFY(!stageFrames(job).constFirst().pictureUrl().isValid());
        // Demonstration frames draw placeholders of their own, each different.
        Generation demo = makeJob("succeeded", 2, true);
        // The demo job gets a thumbnail as well, so that an invalid picture address below shows
        // the fallback being declined and not merely lacking.
        demo.thumbUrl = QStringLiteral("/thumbs/t.png");
        const auto frames = stageFrames(demo);
        QVERIFY(!frames.at(0).pictureUrl().isValid());
        QCOMPARE(frames.at(0).placeholderPrompt(), QStringLiteral("雪山·0"));
        QCOMPARE(frames.at(1).placeholderPrompt(), QStringLiteral("雪山·1"));
        // The client is a local of this test, and the shared pointer must not outlast it.
        APIClient::setShared(nullptr);
    }

    // Local picture files load only for our own fixtures, never for a job
    // that came from the service.
    void localPicturesOnlyForFixtures()
    {
        const QString local = QStringLiteral("file:///tmp/picture-0.png");
        const Generation job = makeJob("succeeded", 1, std::nullopt, { local });
        StageModel model;
        model.setJobs({ job });
        QVERIFY(!model.frameAt(0).pictureUrl().isValid());
        QVERIFY(!model.data(model.index(0), StageModel::PictureUrlRole).toUrl().isValid());
        model.setLocalFixtures(true);
        // The job is set again after the switch, so the frames checked below come from a setJobs
        // made with local fixtures allowed. Frame and role are both read, since they must give the
        // same answer.
        model.setJobs({ job });
        QCOMPARE(model.frameAt(0).pictureUrl(), QUrl(local));
        QCOMPARE(model.data(model.index(0), StageModel::PictureUrlRole).toUrl(), QUrl(local));
    }

    void failureTexts_data()
    {
        QTest::addColumn<QVariant>("error");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hint");
        QTest::newRow("no error") << QVariant() << "引擎繁忙，请稍后重试" << true;
        QTest::newRow("empty error reads like none") << QVariant(QString()) << "引擎繁忙，请稍后重试" << true;
        QTest::newRow("own text, no engine word")
            << QVariant("提示词包含不支持的内容") << "提示词包含不支持的内容" << false;
        // The hint depends on the words shown and not on whether the job brought its own error:
        // this text carries it, the one in the row before does not.
        QTest::newRow("own text, engine word") << QVariant("上游超时") << "上游超时" << true;
    }
    void failureTexts()
    {
        QFETCH(QVariant, error);
        QFETCH(QString, text);
        QFETCH(bool, hint);
        Generation job = makeJob("failed");
        // Leaving the field alone in the first row keeps "no error" distinct from the second row,
        // which stores an empty string.
        if (error.isValid())
            job.error = error.toString();
        const StageFrame frame = stageFrames(job).constFirst();
        QCOMPARE(frame.failureText(), text);
        QCOMPARE(frame.showsEngineStatusHint(), hint);
    }

    void monoStatus_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("caption");
        QTest::newRow("queued") << "queued"
                                << "QUEUED";
        QTest::newRow("rendering") << "rendering"
                                   << "RENDERING";
        QTest::newRow("processing") << "processing"
                                    << "PROCESSING";
        // Here alone the caption is not the status in capitals; the empty status stays empty.
        QTest::newRow("succeeded") << "succeeded"
                                   << "DEVELOPED";
        QTest::newRow("failed") << "failed"
                                << "FAILED";
        QTest::newRow("cancelled") << "cancelled"
                                   << "CANCELLED";
        QTest::newRow("empty") << ""
                               << "";
    }
    void monoStatus()
    {
        QFETCH(QString, status);
        QFETCH(QString, caption);
        QCOMPARE(stageMonoStatus(status), caption);
    }

    void spellsNeverRepeat()
    {
        QCOMPARE(NRInspireSpells::all().size(), 12);
        QCOMPARE(NRInspireSpells::videoAll().size(), 8);
        for (const QString& spell : NRInspireSpells::all()) {
            // One draw proves little. A uniform draw that forgot to exclude the current spell
            // would pass 30 tries about 7 times in 100, since 11/12 to the power 30 is 0.07, but
            // hardly all 12 × 30 = 360 of them.
            for (int i = 0; i < 30; ++i) {
                const QString next = NRInspireSpells::random(spell);
                QVERIFY(next != spell);
                QVERIFY(NRInspireSpells::all().contains(next));
            }
        }
        for (const QString& spell : NRInspireSpells::videoAll())
            QVERIFY(NRInspireSpells::randomVideo(spell) != spell);
        // A string outside the list excludes nothing: over many draws every prompt comes up.
        QSet<QString> seen;
        for (int i = 0; i < 2000; ++i)
            seen.insert(NRInspireSpells::random(QStringLiteral("不在列表里")));
        QCOMPARE(seen.size(), 12);
    }

    // The strip's model updates rows in place: one changed job touches its rows only.
    void modelUpdatesRowsInPlace()
    {
        StageModel model;
        // The tester is attached while the model is still empty, so it follows the first fill and
        // each later insert, move and removal, and reports an inconsistent signal as a test
        // failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        Generation a = makeJob("succeeded", 2, std::nullopt, kThree.mid(0, 2));
        a.id = QStringLiteral("a");
        Generation b = makeJob("processing");
        b.id = QStringLiteral("b");
        Generation c = makeJob("failed");
        c.id = QStringLiteral("c");
        model.setJobs({ a, b, c });
        // Two rows for a, one for b and one for c: a takes rows 0 and 1, b row 2, c row 3.
        QCOMPARE(model.count(), 4);
        model.setSelectedId(QStringLiteral("c#0"));
        QCOMPARE(model.selectedFrame().gen.status, QStringLiteral("failed"));

        // The spies are made after the first fill and the first selection, so their counts hold
        // only what the later updates send out.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy selected(&model, &StageModel::selectedFrameChanged);

        c.error = QStringLiteral("失败了");
        model.applyJob(c);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 3);
        QCOMPARE(changed.at(0).at(1).toModelIndex().row(), 3);
        // c is the selected job, so a change to its data has to reach listeners of the selected
        // frame as well as those of the row.
        QCOMPARE(selected.size(), 1);
        QCOMPARE(inserted.size() + removed.size() + reset.size(), 0);

        // Unchanged jobs emit nothing.
        model.applyJob(c);
        QCOMPARE(changed.size(), 1);

        // b develops into three pictures: its one row goes, three come, the rest stay.
        b.status = QStringLiteral("succeeded");
        b.images = kThree;
        model.applyJob(b);
        // 4 rows less b's single one plus three pictures makes 6; b now fills rows 2 to 4 and
        // pushes c to row 5.
        QCOMPARE(model.count(), 6);
        QCOMPARE(model.frameAt(2).id, QStringLiteral("b#img0"));
        QCOMPARE(model.frameAt(5).id, QStringLiteral("c#0"));
        // No further dataChanged is sent: b's frame id went from b#0 to b#img0 and on, so its rows
        // are replaced, not edited.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(reset.size(), 0);

        // A new job goes first; reordering moves rows instead of resetting.
        Generation d = makeJob("queued");
        d.id = QStringLiteral("d");
        model.applyJob(d);
        QCOMPARE(model.frameAt(0).id, QStringLiteral("d#0"));
        model.setJobs({ c, d, a, b });
        QStringList order;
        for (int i = 0; i < model.count(); ++i)
            order << model.frameAt(i).id;
        // The extra parentheses keep the commas inside the braces from being read as macro
        // arguments.
        QCOMPARE(order, (QStringList { "c#0", "d#0", "a#img0", "a#img1", "b#img0", "b#img1", "b#img2" }));
        QCOMPARE(reset.size(), 0);

        // The selected frame vanishing empties the stage.
        model.setJobs({ a });
        QVERIFY(model.selectedFrame().isNull());
        // The id outlives its row, so a non-empty selectedId does not prove that a frame is there;
        // selectedFrame().isNull() tells.
        QCOMPARE(model.selectedId(), QStringLiteral("c#0"));
    }
};

// The class with Q_OBJECT is declared in a source file, so the generated moc code has to be
// included at the end.
SORVEX_TEST_MAIN(StageFramesTest)
#include "tst_stageframes.moc"
