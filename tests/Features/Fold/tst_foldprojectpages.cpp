/*
 * Drives the three controllers behind the fold screens, FoldProgressController, FoldPanelEditor
 * and FoldResultController, through their setters and tasks, and compares titles, flags, toasts
 * and the requests a fake service received. A typical test routes a reply for a path, loads
 * project p1 through a FoldStore, and then pushes further project states into the store or lets
 * the client fetch them. Replies that are held back keep a request in flight, which is how the
 * titles and flags of work in progress are observed. Data-driven tests take their rows from the
 * slot of the same name ending in _data. Toasts and the recharge sheet are shared by the whole
 * process, so they are cleared before each test.
 */
#include "Await.h"
#include "ImageFixtures.h"
#include "ScriptedFilePanels.h"
#include "ServiceFixture.h"
#include "TestFiles.h"
#include "TestMain.h"

#include "Core/Design/RechargeCenter.h"
#include "Core/Design/ToastCenter.h"
#include "Core/Media/ExportFolder.h"
#include "Core/Media/SaveFailure.h"
#include "Features/Fold/FoldPanelEditor.h"
#include "Features/Fold/FoldProgressController.h"
#include "Features/Fold/FoldResultController.h"
#include "Features/Fold/FoldStore.h"
#include "Shared/Json.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QPainter>
#include <QPdfWriter>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <QCoro/QCoroSignal>

#include <limits>
#include <memory>

namespace {
const QString kProjects = QStringLiteral("/api/fold/projects");
const QString kPath = QStringLiteral("/api/fold/p1");

// The label is built from the index, so panel 0 is "面0", the text that the accessible names and
// editor titles are compared with. Entries of extra go in last and replace a default of the same
// key.
QJsonObject panelJson(int index, const QString& status, const QJsonObject& extra = {})
{
    QJsonObject o { { "index", index }, { "label", QStringLiteral("面%1").arg(index) }, { "imageStatus", status } };
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// Three folds by default, which the controllers show as 6 faces. Entries of extra replace defaults
// of the same key: { "title", "" } gives an untitled project, and { "id", "share1" } changes the
// id.
QJsonObject projectJson(const QString& status, const QJsonArray& panels = {}, const QJsonObject& extra = {})
{
    QJsonObject o { { "id", "p1" }, { "title", "咖啡" }, { "folds", 3 }, { "status", status }, { "panels", panels } };
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// Wraps the project in the same "project" envelope the routed replies use and decodes it, so a
// test can hand a store or a result page a project without any request.
FoldProjectDetailResponse detailOf(const QJsonObject& project)
{
    return Json::decode<FoldProjectDetailResponse>(QJsonValue(QJsonObject { { "project", project } }));
}

// Gives an empty string when no toast is showing, so comparing with QString() is how the tests
// check that nothing was said.
QString toastText()
{
    const auto& t = ToastCenter::shared().current();
    return t ? t->text : QString();
}

// Also false when there is no toast at all, so a false result means something only next to a check
// of toastText().
bool toastIsError()
{
    const auto& t = ToastCenter::shared().current();
    return t && t->isError;
}

/// A one-page PDF, drawn.
QByteArray pdfBytes()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The painter is declared after the writer and so destroyed before it. Both are gone when
        // the block ends, so the PDF is complete before bytes is returned; returned earlier it
        // would lack its closing part.
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        painter.drawText(QPointF(100, 100), QStringLiteral("折页"));
    }
    return bytes;
}

// A file that cannot be opened reads as empty. Comparing the result with known bytes that are not
// empty therefore also proves that the file exists.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// The project page, the panel editor and the result page, each on its
// controller, with a real store and client against the fake service.
/// A save panel that stays open until the test answers it.
class HeldSavePanel final : public FilePanels
{
    Q_OBJECT
public:
    // True from the moment the panel is asked until its answer has arrived. A test checks it
    // before calling answer(), because a signal emitted while nobody waits is lost.
    bool waiting = false;

    // The path is stored before the signal goes out, since the waiting coroutine reads m_answer
    // once the signal has resumed it.
    void answer(const QString& path)
    {
        m_answer = path;
        Q_EMIT answered();
    }

    // Ignores the suggested name and the other arguments and suspends until answered() is emitted.
    // This leaves a save half done for as long as the test needs, for example while it destroys
    // the page that asked.
    QCoro::Task<std::optional<QString>> saveFile(QString, QString, QStringList, QString) override
    {
        waiting = true;
        co_await qCoro(this, &HeldSavePanel::answered);
        waiting = false;
        co_return m_answer;
    }
    // Being a coroutine with nothing to wait for, it finishes at once with no files.
    QCoro::Task<QStringList> openFiles(QString, QStringList, bool, QString) override { co_return {}; }

Q_SIGNALS:
    void answered();

private:
    // Empty until answer() fills it. answer() takes a path and not an optional, so this panel
    // cannot play a cancelled save; scripted panels with std::nullopt do that.
    std::optional<QString> m_answer;
};

// Each test builds its own store and controllers on the stack or in a unique_ptr. The store comes
// first, so it is destroyed after the controllers that hold a pointer to it.
class FoldProjectPagesTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture;
    // A shorthand for the fixture's service. It has to stay below fixture, because members are
    // initialised in the order of their declaration.
    FakeService& service = fixture.service;

    /// A project page on `store`, on screen, with p1 loaded as `project`.
    std::unique_ptr<FoldProgressController> showPage(FoldStore& store, const QJsonObject& project)
    {
        // Routed before the page is activated, as activation is what sends the request for the
        // project.
        service.route("GET", kPath, FakeReply::ok(QJsonObject { { "project", project } }));
        auto page = std::make_unique<FoldProgressController>();
        // The page keeps the address of the store, so the caller's store must outlive the page
        // returned here.
        page->setStore(&store);
        page->setProjectID(QStringLiteral("p1"));
        page->setActive(true);
        // QVERIFY leaves a function with a plain return, which does not fit one that returns a
        // page. A timeout is therefore only a warning here, and the caller's own checks decide the
        // test.
        if (!QTest::qWaitFor([&store] { return store.project()->detail().has_value(); }, SORVEX_TEST_WAIT_MS))
            qWarning("the project did not load");
        return page;
    }

    /// An editor of panel `index` of p1, loaded as `project`.
    std::unique_ptr<FoldPanelEditor> showEditor(FoldStore& store, const QJsonObject& project, int index = 0)
    {
        service.route("GET", kPath, FakeReply::ok(QJsonObject { { "project", project } }));
        // Loads the project through the store, without a project page, and waits for it. The
        // editor thus finds the detail already there when it gets its store and index.
        awaitTask(store.project()->openDetail(QStringLiteral("p1")));
        auto editor = std::make_unique<FoldPanelEditor>();
        editor->setStore(&store);
        // This is the panel's own "index" value and not its place in the list: one test loads a
        // single panel with index 3 and opens it with 3.
        editor->setPanelIndex(index);
        return editor;
    }

private Q_SLOTS:
    void init()
    {
        fixture.begin();
        // A toast left by the test before would otherwise be read by toastText() in a test that
        // expects silence.
        ToastCenter::shared().dismiss();
        RechargeCenter::shared().close();
        service.route("GET", kProjects, FakeReply::ok(QJsonObject { { "projects", QJsonArray {} } }));
    }
    void cleanup() { fixture.end(); }

    // Project page ------------------------------------------------------------------

    // Steps: a status to apply as a poll would ("done" with a result
    // address, "done:" with an empty one, "done-" without one), or "leave"
    // and "return" (the result page covers the page and is left again).
    void resultOpensByItselfOnce_data()
    {
        // When true, the store already holds the finished project before the page is attached, so
        // the page never sees it change to done.
        QTest::addColumn<bool>("openBefore");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("opens");
        QTest::newRow("arrives finished") << false << QStringList { "done" } << 1;
        QTest::newRow("arrives finished, empty address") << false << QStringList { "done:" } << 1;
        // Together with the row above, this shows that the presence of the address counts and not
        // its content: an empty one opens the result, a missing one does not.
        QTest::newRow("finished without an address") << false << QStringList { "done-" } << 0;
        // The page gets a project that is done from the first value it sees, so there is no change
        // to react to and the result stays closed.
        QTest::newRow("first value seen is no trigger") << true << QStringList {} << 0;
        QTest::newRow("turns done while shown") << false << QStringList { "composing", "done" } << 1;
        // The project becomes done twice, but the result opens only the first time: having opened
        // it by itself is remembered by the page.
        QTest::newRow("away and back to done") << false << QStringList { "done", "composing", "done" } << 1;
        QTest::newRow("coming back does not reopen") << false << QStringList { "done", "leave", "return" } << 1;
        QTest::newRow("fails") << false << QStringList { "composing", "failed" } << 0;
    }
    void resultOpensByItselfOnce()
    {
        QFETCH(bool, openBefore);
        QFETCH(QStringList, steps);
        QFETCH(int, opens);
        // Turns a step into a project. "done-" becomes the status "done" with no address, and a
        // step without a special meaning, such as "composing" or "failed", is used as the status
        // as it stands.
        const auto projectFor = [](const QString& step) {
            if (step == QLatin1String("done"))
                return projectJson("done", {}, { { "resultUrl", "/r.png" } });
            if (step == QLatin1String("done:"))
                return projectJson("done", {}, { { "resultUrl", "" } });
            return projectJson(step == QLatin1String("done-") ? QStringLiteral("done") : step);
        };
        FoldStore store;
        // The condition groups as (steps.isEmpty() || openBefore), which also keeps first() from
        // being called on an empty list. In the other rows the first step is what the page loads.
        const QJsonObject first = steps.isEmpty() || openBefore ? projectFor("done") : projectFor(steps.first());
        if (openBefore) {
            service.route("GET", kPath, FakeReply::ok(QJsonObject { { "project", first } }));
            awaitTask(store.project()->openDetail(QStringLiteral("p1")));
        }
        service.route("GET", kPath, FakeReply::ok(QJsonObject { { "project", first } }));
        auto page = std::make_unique<FoldProgressController>();
        // Attached before the page gets its store, so a request made during the very first load is
        // counted too.
        QSignalSpy requested(page.get(), &FoldProgressController::resultRequested);
        page->setStore(&store);
        page->setProjectID(QStringLiteral("p1"));
        page->setActive(true);
        QTRY_VERIFY(store.project()->detail());
        QVERIFY(fixture.sync());
        // The first step has already been served by the load, so the loop starts at 1. For {
        // "composing", "done" } the page loads "composing", and only "done" is applied by hand.
        // With openBefore no step has been used yet.
        for (qsizetype i = openBefore ? 0 : 1; i < steps.size(); ++i) {
            const QString& step = steps.at(i);
            if (step == QLatin1String("leave")) {
                page->setActive(false);
                // Leaving the page closes the project in the store. The "return" step therefore
                // has to load it again, and the route still answers with the first project.
                QVERIFY(!store.project()->detail());
            } else if (step == QLatin1String("return")) {
                page->setActive(true);
                QTRY_VERIFY(store.project()->detail());
            } else {
                // Feeds the store directly, in place of a poll, so the steps need neither the
                // clock nor a request.
                store.project()->applyDetailReply(detailOf(projectFor(step)));
            }
        }
        QCOMPARE(requested.size(), opens);
        // The flag and the project held for the result page both go with the automatic opening, so
        // in rows with 0 opens neither is set.
        QCOMPARE(page->autoOpenedResult(), opens > 0);
        QCOMPARE(page->resultProject().has_value(), opens > 0);
        // The done entry opens it on demand whenever the project is done.
        if (page->showDoneEntry()) {
            // Opening by hand is not limited to once and needs no address: the row without an
            // address goes from 0 requests to 1, and a row that opened by itself goes from 1 to 2.
            page->openResult();
            QCOMPARE(requested.size(), opens + 1);
            QVERIFY(page->resultProject());
        }
        // Called in the failed row as well, where no result is open, so closing must also work
        // with nothing to close.
        page->resultClosed();
        QVERIFY(!page->resultProject());
    }

    void sectionsFollowTheProject_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<qint64>("folds");
        QTest::addColumn<QJsonArray>("panels");
        QTest::addColumn<QString>("sections"); // draft, failed, done, busy: letters present
        QTest::addColumn<QString>("progressText");
        QTest::addColumn<double>("progress");
        QTest::addColumn<QString>("modeLine");
        const QJsonObject img { { "imageUrl", "/p.png" } };
        // Three panels of which two are done. The totals in the rows below come from the number of
        // folds and not from the length of this list.
        const QJsonArray twoDone { panelJson(0, "done", img), panelJson(1, "done", img), panelJson(2, "queued") };
        QTest::newRow("draft") << "draft" << qint64(3) << QJsonArray {} << "D"
                               << "已完成 0/6 面" << 0.0 << "排版合成 · 6 面";
        // 3 folds make 6 faces although only 3 panels are listed, so two finished ones give 2/6.
        QTest::newRow("composing, fewer panels listed") << "composing" << qint64(3) << twoDone << "B"
                                                        << "已完成 2/6 面" << 2.0 / 6 << "排版合成 · 6 面";
        // A rendering panel makes the page busy even while the project itself is still a draft, so
        // both sections show. 2 folds make 4 faces.
        QTest::newRow("draft with a panel rendering")
            << "draft" << qint64(2) << QJsonArray { panelJson(0, "rendering") } << "DB"
            << "已完成 0/4 面" << 0.0 << "排版合成 · 4 面";
        QTest::newRow("done") << "done" << qint64(1) << twoDone << "O"
                              << "已完成 2/2 面" << 1.0 << "排版合成 · 2 面";
        QTest::newRow("failed") << "failed" << qint64(3) << QJsonArray {} << "F"
                                << "已完成 0/6 面" << 0.0 << "排版合成 · 6 面";
        // A status the page does not know shows no section at all, while the texts are still
        // filled in.
        QTest::newRow("unknown status") << "queued" << qint64(3) << QJsonArray {} << ""
                                        << "已完成 0/6 面" << 0.0 << "排版合成 · 6 面";
        // With a total of 0 the progress has to be 0 and not the result of a division by zero. The
        // text still tells the two finished panels.
        QTest::newRow("no folds") << "composing" << qint64(0) << twoDone << "B"
                                  << "已完成 2/0 面" << 0.0 << "排版合成 · 0 面";
        // 1 fold makes 2 faces but 3 panels are done: the text says 3/2 as counted, while the
        // progress is held at 1.0.
        QTest::newRow("more done than the leaflet has")
            << "done" << qint64(1)
            << QJsonArray { panelJson(0, "done", img), panelJson(1, "done", img), panelJson(2, "done", img) } << "O"
            << "已完成 3/2 面" << 1.0 << "排版合成 · 2 面";
        // The service's finished panels count as their tiles say "完成", with
        // a thumbnail only or no image at all.
        QTest::newRow("finished panels without an image")
            << "composing" << qint64(3)
            << QJsonArray { panelJson(0, "done"), panelJson(1, "done", { { "thumbUrl", "/t.png" } }),
                   panelJson(2, "done", img), panelJson(3, "failed"), panelJson(4, "rendering") }
            << "B"
            << "已完成 3/6 面" << 0.5 << "排版合成 · 6 面";
        // Doubling this value would overflow. The expected total is the number of folds itself,
        // undoubled, and never a negative number.
        const qint64 huge = std::numeric_limits<qint64>::max();
        QTest::newRow("folds beyond doubling")
            << "draft" << huge << QJsonArray {} << "D" << QStringLiteral("已完成 0/%1 面").arg(huge) << 0.0
            << QStringLiteral("排版合成 · %1 面").arg(huge);
    }
    void sectionsFollowTheProject()
    {
        QFETCH(QString, status);
        QFETCH(qint64, folds);
        QFETCH(QJsonArray, panels);
        QFETCH(QString, sections);
        QFETCH(QString, progressText);
        QFETCH(double, progress);
        QFETCH(QString, modeLine);
        FoldStore store;
        // The error message is present in each row, so the failed card has to depend on the status
        // and not on there being a message.
        QJsonObject project = projectJson(status, panels, { { "errorMsg", "排版引擎超时" } });
        // Replaces the 3 folds that projectJson() puts in.
        project.insert("folds", folds);
        auto page = showPage(store, project);
        QCOMPARE(page->state(), FoldProgressController::State::Shown);
        // D stands for the draft card, F for the failed card, O for the done entry and B for busy.
        // A letter that is missing from the row demands that its section is hidden.
        QCOMPARE(page->showDraftCard(), sections.contains('D'));
        QCOMPARE(page->showFailedCard(), sections.contains('F'));
        QCOMPARE(page->showDoneEntry(), sections.contains('O'));
        QCOMPARE(page->busy(), sections.contains('B'));
        QCOMPARE(page->progressText(), progressText);
        // An absolute tolerance suits values such as 2.0 / 6 and also the expected 0.0, where a
        // relative comparison has nothing to scale by.
        QVERIFY(qAbs(page->progress() - progress) < 1e-9);
        // The count agrees with the tiles.
        int finishedTiles = 0;
        for (int row = 0; row < page->panels()->rowCount(); ++row) {
            if (page->panels()->data(page->panels()->index(row), FoldPanelListModel::StatusWordRole) == "完成")
                ++finishedTiles;
        }
        // The slash belongs to the prefix so that the number is compared whole: a count of 2 does
        // not match a text that says 20.
        QVERIFY2(progressText.startsWith(QStringLiteral("已完成 %1/").arg(finishedTiles)), qPrintable(progressText));
        QCOMPARE(page->modeLine(), modeLine);
        QCOMPARE(page->title(), QStringLiteral("咖啡"));
    }

    void stateAndTitleBeforeAndAfterLoading()
    {
        FoldStore store;
        // Held back so that the page can be observed while its first load is still under way.
        service.route("GET", kPath, FakeReply::ok(QJsonObject { { "project", projectJson("done") } }).heldBack());
        FoldProgressController page;
        page.setStore(&store);
        page.setProjectID(QStringLiteral("p1"));
        page.setActive(true);
        QVERIFY(service.waitForHeld("GET", kPath));
        QCOMPARE(page.state(), FoldProgressController::State::Loading);
        QCOMPARE(page.title(), QStringLiteral("折页进度"));
        // Changes what the next request gets. The reply already held keeps its content, so the
        // release below still delivers the finished project.
        service.route("GET", kPath, FakeReply::fail(500, QStringLiteral("服务繁忙")));
        QVERIFY(service.release("GET", kPath));
        QTRY_VERIFY(!store.project()->detailLoading());
        // The held reply was the first; the page shows what it brought.
        QCOMPARE(page.state(), FoldProgressController::State::Shown);

        // A failed load: the failure state, and "重新加载" loads again.
        page.setActive(false);
        // Leaving and returning starts a new load, and this one meets the 500 routed above.
        page.setActive(true);
        QTRY_COMPARE(page.state(), FoldProgressController::State::Failed);
        QCOMPARE(page.title(), QStringLiteral("折页进度"));
        // The title is empty here on purpose: the page is shown, yet its title falls back to the
        // same text as before loading.
        service.route(
            "GET", kPath, FakeReply::ok(QJsonObject { { "project", projectJson("draft", {}, { { "title", "" } }) } }));
        page.reload();
        QTRY_COMPARE(page.state(), FoldProgressController::State::Shown);
        QCOMPARE(page.title(), QStringLiteral("折页进度"));
    }

    void tilesShowEachPanelsState_data()
    {
        QTest::addColumn<QJsonObject>("panel");
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("face");
        QTest::addColumn<QString>("thumb"); // path under the base address; empty: none
        QTest::addColumn<bool>("reacts");
        using M = FoldPanelListModel;
        // Tiles prefer the thumbnail to the full image. The editor's preview has the opposite
        // order, see previewAddress_data().
        QTest::newRow("done, thumbnail first")
            << panelJson(0, "done", { { "thumbUrl", "/t.png" }, { "imageUrl", "/i.png" } }) << "完成"
            << int(M::Thumbnail) << "t.png" << true;
        QTest::newRow("done, image when no thumbnail")
            << panelJson(0, "done", { { "imageUrl", "i.png" } }) << "完成" << int(M::Thumbnail) << "i.png" << true;
        // The thumbnail is present though empty, so it is still the one chosen and the image is
        // not tried. With no address to show, the tile falls back to the checkmark.
        QTest::newRow("done, empty thumbnail wins")
            << panelJson(0, "done", { { "thumbUrl", "" }, { "imageUrl", "/i.png" } }) << "完成" << int(M::Checkmark)
            << "" << true;
        QTest::newRow("done, no picture") << panelJson(0, "done") << "完成" << int(M::Checkmark) << "" << true;
        // A panel still being rendered does not react to a click; of the known states, done and
        // failed do.
        QTest::newRow("rendering") << panelJson(0, "rendering") << "渲染中" << int(M::Sparkles) << "" << false;
        QTest::newRow("failed") << panelJson(0, "failed") << "失败" << int(M::Warning) << "" << true;
        QTest::newRow("queued") << panelJson(0, "queued") << "排队中" << int(M::Clock) << "" << false;
        QTest::newRow("empty status") << panelJson(0, "") << "排队中" << int(M::Clock) << "" << false;
        // Statuses are compared exactly. "Done" is not "done", so the tile is treated as queued,
        // like an empty status, and does not open the editor.
        QTest::newRow("status in capitals") << panelJson(0, "Done") << "排队中" << int(M::Clock) << "" << false;
    }
    void tilesShowEachPanelsState()
    {
        QFETCH(QJsonObject, panel);
        QFETCH(QString, word);
        QFETCH(int, face);
        QFETCH(QString, thumb);
        QFETCH(bool, reacts);
        FoldStore store;
        auto page = showPage(store, projectJson("composing", { panel }));
        FoldPanelListModel* tiles = page->panels();
        QCOMPARE(tiles->rowCount(), 1);
        const QModelIndex at = tiles->index(0);
        QCOMPARE(tiles->data(at, FoldPanelListModel::StatusWordRole).toString(), word);
        QCOMPARE(tiles->data(at, FoldPanelListModel::FaceRole).toInt(), face);
        // The label, a full-width comma and the status word, for example "面0，完成".
        QCOMPARE(tiles->data(at, FoldPanelListModel::AccessibleNameRole).toString(), QStringLiteral("面0，") + word);
        const QUrl url = tiles->data(at, FoldPanelListModel::ThumbUrlRole).toUrl();
        QCOMPARE(url.isEmpty(), thumb.isEmpty());
        // The service's addresses come with and without a leading slash. Both have to end up as
        // the same path relative to the base address.
        if (!thumb.isEmpty())
            QCOMPARE(url, service.baseUrl().resolved(QUrl(thumb)));
        page->editPanel(0);
        // -1 stands for no editor. A tile that does not react leaves the target there.
        QCOMPARE(page->editTarget(), reacts ? 0 : -1);
        // Runs in the rows without an open editor too, so closing must be harmless then.
        page->closeEditor();
        QCOMPARE(page->editTarget(), -1);
    }

    // Through the real client on the manual clock: each poll changes the
    // tiles it concerns, the project opens its result once, and it is loaded
    // anew when the page comes back.
    void pollsChangeTilesOneByOne()
    {
        const QJsonObject img { { "imageUrl", "/i.png" } };
        const QList<QJsonObject> stages {
            projectJson("composing", { panelJson(0, "rendering"), panelJson(1, "queued"), panelJson(2, "queued") }),
            projectJson("composing", { panelJson(0, "done", img), panelJson(1, "rendering"), panelJson(2, "queued") }),
            projectJson(
                "composing", { panelJson(0, "done", img), panelJson(1, "done", img), panelJson(2, "rendering") }),
            projectJson("done", { panelJson(0, "done", img), panelJson(1, "done", img), panelJson(2, "done", img) },
                { { "resultUrl", "/r.png" } }),
        };
        QList<FakeReply> replies;
        for (const QJsonObject& s : stages)
            replies << FakeReply::ok(QJsonObject { { "project", s } });
        // Four replies: one for the load when the page is activated and one for each of the three
        // polls.
        service.routeSequence("GET", kPath, replies);
        FoldStore store;
        FoldProgressController page;
        // Checks the model's signals and indexes against each other on each change and reports a
        // breach as a failure of this test.
        QAbstractItemModelTester tester(page.panels(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Attached while the model is empty, so even the first load, from 0 to 3 rows, has to come
        // without a reset. A reset would make a view rebuild its tiles.
        QSignalSpy resets(page.panels(), &QAbstractItemModel::modelReset);
        QSignalSpy changed(page.panels(), &QAbstractItemModel::dataChanged);
        QSignalSpy requested(&page, &FoldProgressController::resultRequested);
        page.setStore(&store);
        page.setProjectID(QStringLiteral("p1"));
        page.setActive(true);
        QTRY_COMPARE(page.panels()->rowCount(), 3);
        QCOMPARE(requested.size(), 0);

        // Per poll: the words of the three tiles and how many tiles changed.
        const QList<QPair<QStringList, int>> polls {
            { { "完成", "渲染中", "排队中" }, 2 },
            { { "完成", "完成", "渲染中" }, 2 },
            { { "完成", "完成", "完成" }, 1 },
        };
        // The counts follow from neighbouring stages. In the first poll tile 0 goes from rendering
        // to done and tile 1 from queued to rendering, which makes 2 changes. In the last one only
        // tile 2 changes, which makes 1.
        for (const auto& [expected, changes] : polls) {
            changed.clear();
            // Time passes only by this call, so one poll interval brings one poll.
            fixture.clock().advance(FoldOpenProject::pollIntervalMs);
            QTRY_COMPARE(changed.size(), changes);
            QVERIFY(fixture.sync());
            // The waiting comparison above stops as soon as the number is reached. This second
            // one, after the sync, catches a change that is reported too often.
            QCOMPARE(changed.size(), changes);
            for (int row = 0; row < 3; ++row)
                QCOMPARE(page.panels()->data(page.panels()->index(row), FoldPanelListModel::StatusWordRole).toString(),
                    expected.at(row));
            // Each changed tile is reported on its own.
            for (const QList<QVariant>& signal : std::as_const(changed))
                QCOMPARE(signal.at(0).toModelIndex().row(), signal.at(1).toModelIndex().row());
        }
        QCOMPARE(resets.size(), 0);
        // Neither the load nor the first two polls opened the result; the last poll, which brought
        // "done" with an address, did so once.
        QCOMPARE(requested.size(), 1);
        QCOMPARE(page.resultProject()->status, QStringLiteral("done"));

        // Covered by the result page: the project closes; back, it is loaded anew and not reopened.
        const int loads = service.count("GET", kPath);
        page.setActive(false);
        QVERIFY(!store.project()->openedID());
        page.setActive(true);
        QTRY_COMPARE(service.count("GET", kPath), loads + 1);
        QTRY_VERIFY(store.project()->detail());
        // The project arrives as done once more, yet the request count stays at 1.
        QCOMPARE(requested.size(), 1);
        QCOMPARE(page.panels()->rowCount(), 3);
    }

    void resumeRefusedForCreditsShowsTheAlert_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // The alert depends on the status 402 or, with another status, on the wording of the
        // message. The last row has neither, so its refusal leaves the alert text empty.
        QTest::addColumn<bool>("alert");
        QTest::newRow("402") << 402 << "需要 600 积分" << true;
        QTest::newRow("balance short in the text") << 500 << "余额不足，请充值" << true;
        QTest::newRow("other refusal") << 500 << "服务繁忙" << false;
    }
    void resumeRefusedForCreditsShowsTheAlert()
    {
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(bool, alert);
        FoldStore store;
        auto page = showPage(store, projectJson("draft"));
        QCOMPARE(page->draftResumeTitle(), QStringLiteral("续跑渲染"));
        // Held back so that the titles shown during the resume can be read before the refusal
        // arrives.
        service.route("POST", "/api/fold/p1/render", FakeReply::fail(status, message).heldBack());
        page->resume();
        QVERIFY(service.waitForHeld("POST", "/api/fold/p1/render"));
        QCOMPARE(page->draftResumeTitle(), QStringLiteral("正在续跑…"));
        // Both resume titles change together, although a draft shows only one of the two cards.
        QCOMPARE(page->failedResumeTitle(), QStringLiteral("正在重试…"));
        QVERIFY(service.release("POST", "/api/fold/p1/render"));
        QTRY_VERIFY(!page->resuming());
        // The alert repeats the service's message word for word.
        QCOMPARE(page->insufficientCreditsText(), alert ? message : QString());
        if (!alert)
            return;
        // Closed by any means: cleared, so a second refusal shows it again.
        page->dismissShortageAlert();
        QVERIFY(page->insufficientCreditsText().isEmpty());
        service.route("POST", "/api/fold/p1/render", FakeReply::fail(status, message));
        // The second refusal carries the same text. It can show up again only because the first
        // was cleared; an unchanged text would give the alert nothing to react to.
        awaitTask(page->resumeTask());
        QCOMPARE(page->insufficientCreditsText(), message);
        // Going to recharge does two things: it clears the alert and opens the shared recharge
        // sheet.
        page->openRecharge();
        QVERIFY(page->insufficientCreditsText().isEmpty());
        QVERIFY(RechargeCenter::shared().isOpen());
    }

    // Panel editor ------------------------------------------------------------------

    void modeChoosesTheForm_data()
    {
        QTest::addColumn<QJsonValue>("designMode");
        QTest::addColumn<bool>("ai");
        QTest::newRow("ai") << QJsonValue("ai") << true;
        QTest::newRow("capitals") << QJsonValue("AI") << false;
        QTest::newRow("compose") << QJsonValue("compose") << false;
        QTest::newRow("empty") << QJsonValue("") << false;
        // A null value marks the row in which the key is left out of the project altogether; the
        // body does not send a null.
        QTest::newRow("absent") << QJsonValue() << false;
    }
    void modeChoosesTheForm()
    {
        QFETCH(QJsonValue, designMode);
        QFETCH(bool, ai);
        QJsonObject project = projectJson("done", { panelJson(0, "done") });
        if (!designMode.isNull())
            project.insert("designMode", designMode);
        FoldStore store;
        auto editor = showEditor(store, project);
        QCOMPARE(editor->isAIMode(), ai);
        // Only the AI form names a figure for the cost. The other form refers to the actual
        // settlement.
        QCOMPARE(editor->confirmTitle(),
            ai ? QStringLiteral("重出该面将消耗约 100 积分") : QStringLiteral("重出该面将消耗积分（以实际结算为准）"));
        QCOMPARE(editor->navigationTitle(), QStringLiteral("面0 · 面板编辑"));
    }

    void panelTurningUpLaterSeedsOnce()
    {
        FoldStore store;
        // The editor is opened for panel 4 while the project lists only panel 0, so it has nothing
        // to fill its form from yet.
        auto editor = showEditor(store, projectJson("done", { panelJson(0, "done") }), 4);
        QVERIFY(!editor->hasPanel());
        QCOMPARE(editor->navigationTitle(), QStringLiteral("面板编辑"));
        // Panel 4 appears with a later reply, and the form is filled from it at that moment.
        store.project()->applyDetailReply(
            detailOf(projectJson("done", { panelJson(4, "failed", { { "title", "封底" } }) })));
        QVERIFY(editor->seeded());
        QCOMPARE(editor->title(), QStringLiteral("封底"));
        QCOMPARE(editor->regenerateTitle(), QStringLiteral("重试该面"));
        QCOMPARE(editor->failedText(), QStringLiteral("该面渲染失败"));
        editor->setTitle(QStringLiteral("我的标题"));
        // A poll that brings new texts leaves the form alone.
        store.project()->applyDetailReply(
            detailOf(projectJson("done", { panelJson(4, "done", { { "title", "服务端" } }) })));
        QCOMPARE(editor->title(), QStringLiteral("我的标题"));
        // Texts that follow the panel's state do change with a poll: "failed" offered a retry,
        // "done" offers a redo, and the failure banner goes. Only what the user can type stays as
        // it is.
        QCOMPARE(editor->regenerateTitle(), QStringLiteral("重出该面"));
        QVERIFY(!editor->showFailedBanner());
    }

    void limitsCutOnlyWhatIsTyped()
    {
        // 30 characters where typing allows 24. The brief (901 for 900) and the number (13 for 12)
        // are over their limits as well, so cutting on load would show in each of them.
        const QString longTitle(30, QChar(u'题'));
        const QJsonObject panel = panelJson(0, "done",
            { { "title", longTitle }, { "designBrief", QString(901, QChar(u'x')) },
                { "stats",
                    QJsonArray {
                        QJsonObject { { "num", "1234567890123" }, { "label", "长标签长标签长标签长标签长" } } } } });
        FoldStore store;
        auto editor = showEditor(store, projectJson("done", { panel }));
        // Filled whole; the patch sends it back unchanged.
        QCOMPARE(editor->title(), longTitle);
        QCOMPARE(editor->patch().title.value_or(QString()), longTitle);
        QCOMPARE(editor->stats().first().num, QStringLiteral("1234567890123"));
        // The counter tells the true length even beyond the limit, and a text over the limit
        // counts as at the limit.
        QCOMPARE(editor->briefCounter(), QStringLiteral("901/900"));
        QVERIFY(editor->briefAtLimit());
        // Its editor starts at the brief it was filled with: Undo goes no further back.
        QCOMPARE(editor->briefEditorText()->input(), QString(901, QChar(u'x')));
        QVERIFY(!editor->briefEditorText()->undo());
        QVERIFY(!editor->bodyEditorText()->undo());
        // The field echoing the form's value is no edit.
        editor->setTitle(longTitle);
        QCOMPARE(editor->title(), longTitle);
        // Typing cuts.
        editor->setTitle(longTitle + QStringLiteral("!"));
        // 31 characters were typed and the first 24 stay. One edit is enough to bring an overlong
        // stored title under the limit.
        QCOMPARE(editor->title(), QString(24, QChar(u'题')));
        editor->setDesignBrief(QString(900, QChar(u'y')));
        QCOMPARE(editor->briefCounter(), QStringLiteral("900/900"));
        QVERIFY(editor->briefAtLimit());
        // One character below 900 is the highest length that is not yet at the limit.
        editor->setDesignBrief(QString(899, QChar(u'y')));
        QCOMPARE(editor->briefCounter(), QStringLiteral("899/900"));
        QVERIFY(!editor->briefAtLimit());
        editor->setBodyText(QString(220, QChar(u'b')));
        QVERIFY(editor->bodyAtLimit());
        editor->setStatNum(0, QStringLiteral("12345678901234"));
        // 14 digits become the first 12. Editing the number leaves the label of the same row
        // alone, long as it is.
        QCOMPARE(editor->stats().first().num, QStringLiteral("123456789012"));
        QCOMPARE(editor->stats().first().label, QStringLiteral("长标签长标签长标签长标签长"));
        // A pasted title of emoji with skin tones keeps 24 characters, not code units.
        QString toned;
        // Each thumb with its skin tone is one visible character of two code points, and each of
        // these takes two UTF-16 units, so 4 units per character.
        for (int i = 0; i < 30; ++i)
            toned += QStringLiteral("\U0001F44D\U0001F3FD");
        editor->setTitle(toned);
        // 24 characters of 4 units are 96 units. Counting units in place of characters would have
        // kept only 6 emoji.
        QCOMPARE(editor->title(), toned.left(24 * 4));
        // Rows: at most four; a gone row is ignored.
        editor->addStat();
        editor->addStat();
        editor->addStat();
        QCOMPARE(editor->stats().size(), 4);
        QVERIFY(!editor->canAddStat());
        editor->addStat();
        QCOMPARE(editor->stats().size(), 4);
        editor->removeStat(0);
        QVERIFY(editor->canAddStat());
        // Three rows are left, so row 7 does not exist; the call has to leave the list as it is.
        editor->setStatLabel(7, QStringLiteral("x"));
        QCOMPARE(editor->stats().size(), 3);
    }

    void patchesAsTheFormSays_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QJsonObject>("panel");
        QTest::addColumn<QStringList>("typed"); // field=value, or "stat:num|label"
        QTest::addColumn<QJsonObject>("expected");
        const QJsonObject empty = panelJson(3, "done");
        // Three figures are typed and two are sent. "|米" has no number and is dropped, label and
        // all, while " 9 |" is trimmed to 9 and stays with an empty label.
        QTest::newRow("figures without a number drop")
            << "compose" << empty << QStringList { "stat:100|亩", "stat:|米", "stat: 9 |" }
            << QJsonObject { { "index", 3 }, { "title", "" }, { "subtitle", "" }, { "body", "" }, { "footer", "" },
                   { "stats",
                       QJsonArray { QJsonObject { { "num", "100" }, { "label", "亩" } },
                           QJsonObject { { "num", "9" }, { "label", "" } } } } };
        // The compose form sends its empty fields as empty strings and an empty list, so that a
        // text the user cleared is cleared on the service too.
        QTest::newRow("every field empty") << "compose" << empty << QStringList {}
                                           << QJsonObject { { "index", 3 }, { "title", "" }, { "subtitle", "" },
                                                  { "body", "" }, { "footer", "" }, { "stats", QJsonArray {} } };
        QTest::newRow("texts trimmed") << "compose" << empty << QStringList { "title=  开业 \n", "footer=\t电话 " }
                                       << QJsonObject { { "index", 3 }, { "title", "开业" }, { "subtitle", "" },
                                              { "body", "" }, { "footer", "电话" }, { "stats", QJsonArray {} } };
        // In AI mode a brief of nothing but blanks is left out of the patch, and the compose
        // fields are not sent either, so only the index remains.
        QTest::newRow("brief of blanks") << "ai" << empty << QStringList { "brief= \n\t " }
                                         << QJsonObject { { "index", 3 } };
        QTest::newRow("brief trimmed") << "ai" << empty << QStringList { "brief= 暖色 \n" }
                                       << QJsonObject { { "index", 3 }, { "designBrief", "暖色" } };
        // 950 characters are over the limit for typing, but an untouched brief goes back whole and
        // not cut to 900.
        QTest::newRow("stored long brief unedited")
            << "ai" << panelJson(3, "done", { { "designBrief", QString(950, QChar(u'z')) } }) << QStringList {}
            << QJsonObject { { "index", 3 }, { "designBrief", QString(950, QChar(u'z')) } };
    }
    void patchesAsTheFormSays()
    {
        QFETCH(QString, mode);
        QFETCH(QJsonObject, panel);
        QFETCH(QStringList, typed);
        QFETCH(QJsonObject, expected);
        FoldStore store;
        // Opened with 3, the index of the row's only panel.
        auto editor = showEditor(store, projectJson("done", { panel }, { { "designMode", mode } }), 3);
        for (const QString& t : typed) {
            if (t.startsWith(QLatin1String("stat:"))) {
                // mid(5) skips "stat:". Splitting keeps empty parts, so "9|" still gives two parts
                // and at(1) is valid as long as the row contains the bar.
                const QStringList parts = t.mid(5).split(QLatin1Char('|'));
                editor->addStat();
                // A new row is added at the end, so its position is the size minus one.
                const int row = int(editor->stats().size()) - 1;
                editor->setStatNum(row, parts.at(0));
                editor->setStatLabel(row, parts.at(1));
            } else {
                const QString field = t.section(QLatin1Char('='), 0, 0);
                // Takes what follows the first equals sign, so a value may contain more of them.
                // Its blanks are kept, as trimming is what the test is about.
                const QString value = t.section(QLatin1Char('='), 1);
                if (field == QLatin1String("title"))
                    editor->setTitle(value);
                else if (field == QLatin1String("footer"))
                    editor->setFooter(value);
                else
                    editor->setDesignBrief(value);
            }
        }
        // Compares whole objects, so a key that should have been left out fails the test just as a
        // wrong value does.
        QCOMPARE(Json::encode(editor->patch()), expected);
        // What the save sends is that patch, in a list of one.
        service.route("PATCH", kPath, FakeReply::ok(QJsonObject { { "project", projectJson("done", { panel }) } }));
        awaitTask(editor->saveTask());
        // The extra parentheses around the expected object keep the comma inside its braces from
        // splitting the macro's arguments.
        QCOMPARE(service.requestsTo("PATCH", kPath).last().jsonBody(),
            (QJsonObject { { "panels", QJsonArray { expected } } }));
        QVERIFY(editor->justSaved());
    }

    void saveAndRegenerateReportWhatHappened()
    {
        FoldStore store;
        auto editor = showEditor(store, projectJson("done", { panelJson(0, "done"), panelJson(1, "done") }));
        // A second editor on the same store, for panel 1, shows how two panels share the store's
        // single save and single regenerate.
        auto other = std::make_unique<FoldPanelEditor>();
        other->setStore(&store);
        other->setPanelIndex(1);

        // This panel saving: busy (Escape does not close), "保存中…".
        service.route("PATCH", kPath, FakeReply::ok(QJsonObject { { "project", projectJson("done") } }).heldBack());
        editor->save();
        QVERIFY(service.waitForHeld("PATCH", kPath));
        QVERIFY(editor->busy());
        QCOMPARE(editor->saveTitle(), QStringLiteral("保存中…"));
        // The store is saving, but busy belongs to the panel being saved, so the other editor can
        // still be closed.
        QVERIFY(!other->busy());
        // Another panel's save is skipped by the store: not reported as saved.
        ToastCenter::shared().dismiss();
        // Ends at once although the first save is still held, because the store refuses it without
        // sending: the count of requests stays at 1.
        awaitTask(other->saveTask());
        QCOMPARE(service.count("PATCH", kPath), 1);
        QVERIFY(!other->justSaved());
        QCOMPARE(other->saveTitle(), QStringLiteral("保存"));
        QCOMPARE(toastText(), QStringLiteral("另一面正在保存，请稍后再试"));
        // Having to wait for another panel is told as a notice and not as an error.
        QVERIFY(!toastIsError());
        QVERIFY(service.release("PATCH", kPath));
        QTRY_VERIFY(!editor->saving());
        QCOMPARE(editor->saveTitle(), QStringLiteral("已保存"));
        QVERIFY(editor->showSavedNote());

        // Regenerating hides the note; another panel's regenerate is skipped likewise.
        const QString regen = QStringLiteral("/api/fold/p1/panels/0/regenerate");
        service.route("POST", regen, FakeReply::ok(QJsonObject { { "project", projectJson("done") } }).heldBack());
        editor->regenerate();
        QVERIFY(service.waitForHeld("POST", regen));
        // The note about the save was showing just before. It is only hidden while the panel is
        // regenerated and is back once that has ended.
        QVERIFY(!editor->showSavedNote());
        QCOMPARE(editor->regenerateTitle(), QStringLiteral("重出中…"));
        awaitTask(other->regenerateTask());
        QCOMPARE(toastText(), QStringLiteral("另一面正在重出，请稍后再试"));
        // The skipped regenerate must not reach the service under panel 1's own address.
        QCOMPARE(service.count("POST", "/api/fold/p1/panels/1/regenerate"), 0);
        QVERIFY(service.release("POST", regen));
        QTRY_VERIFY(!editor->regenerating());
        QVERIFY(editor->showSavedNote());
    }

    // The demo project lives in the store alone: opening it, following it,
    // resuming, saving and regenerating a panel, its result page and closing
    // it again send nothing and fail nothing.
    void demoProjectStaysLocal()
    {
        FoldStore store;
        awaitTask(store.list()->loadProjects(true));
        const QString id = FoldProjectList::demoProject().id;
        auto page = std::make_unique<FoldProgressController>();
        page->setStore(&store);
        page->setProjectID(id);
        page->setActive(true);
        QTRY_VERIFY(store.project()->detail().has_value());
        QVERIFY(!store.project()->detailLoading());
        QCOMPARE(page->title(), FoldProjectList::demoProject().title);
        QCOMPARE(page->state(), FoldProgressController::State::Shown);
        QCOMPARE(toastText(), QString());
        // Three intervals pass in which an ordinary open project would be polled. The demo project
        // must not even begin a refresh.
        fixture.clock().advance(FoldOpenProject::pollIntervalMs * 3);
        QVERIFY(!store.project()->polling() && !store.project()->refreshing());

        awaitTask(page->resumeTask());
        QCOMPARE(toastText(), QStringLiteral("已继续渲染，逐面出图中 🎨"));
        QVERIFY(!store.project()->resuming());

        auto editor = std::make_unique<FoldPanelEditor>();
        editor->setStore(&store);
        editor->setPanelIndex(2);
        editor->setDesignBrief(QStringLiteral("开业第一杯"));
        awaitTask(editor->saveTask());
        QCOMPARE(toastText(), QStringLiteral("已保存，重抽该面后生效"));
        QVERIFY(!toastIsError());
        // The saved brief has to be in the store's own copy of the project, since no service keeps
        // it.
        QCOMPARE(store.project()->detail()->panelList().at(2).designBrief,
            std::optional<QString>(QStringLiteral("开业第一杯")));
        QVERIFY(!store.panelWork()->savingPanel());
        awaitTask(editor->regenerateTask());
        QCOMPARE(toastText(), QStringLiteral("该面已重出 ✨"));
        QVERIFY(!store.panelWork()->regeneratingPanel());

        page->openResult();
        QVERIFY(page->resultProject());
        FoldResultController result;
        result.setProject(page->resultProject());
        // The result page gets the demo project as the project page opened it. Saving its image
        // and fetching its PDF must send no request either; the final count covers both.
        awaitTask(result.saveTask());
        awaitTask(result.downloadPdfTask());

        // Left and opened again: the edit is kept, still nothing sent.
        page->setActive(false);
        QVERIFY(!store.project()->openedID());
        // Closing the project takes it off the page but not off the list, where the demo is the
        // only entry.
        QCOMPARE(store.list()->projectCount(), 1);
        page->setActive(true);
        QTRY_VERIFY(store.project()->detail().has_value());
        QCOMPARE(store.project()->detail()->panelList().at(2).designBrief,
            std::optional<QString>(QStringLiteral("开业第一杯")));
        page.reset();
        awaitTask(store.list()->deleteProject(id));
        QCOMPARE(store.list()->projectCount(), 0);
        QCOMPARE(toastText(), QStringLiteral("项目已删除"));

        QVERIFY(fixture.sync());
        // Covers the whole test, from the first load of the list to the deletion. The sync before
        // it gives a stray request the chance to arrive and be counted.
        QCOMPARE(service.requests().size(), 0);
    }

    void regenerateShortOfCredits_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("alert");
        QTest::newRow("402") << 402 << "需要 100 积分" << true;
        // As with resuming, the wording alone is enough to raise the alert, here under a status of
        // 400.
        QTest::newRow("balance short in the text") << 400 << "余额不足" << true;
        QTest::newRow("other") << 500 << "渲染队列已满" << false;
    }
    void regenerateShortOfCredits()
    {
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(bool, alert);
        FoldStore store;
        auto editor = showEditor(store, projectJson("done", { panelJson(0, "done") }));
        service.route("POST", "/api/fold/p1/panels/0/regenerate", FakeReply::fail(status, message));
        awaitTask(editor->regenerateTask());
        // Awaiting the task means that the refusal has been handled by now, so the text can be
        // compared without waiting.
        QCOMPARE(editor->insufficientCreditsText(), alert ? message : QString());
        if (alert) {
            editor->openRecharge();
            QVERIFY(editor->insufficientCreditsText().isEmpty());
            QVERIFY(RechargeCenter::shared().isOpen());
            // "关闭" of the recharge sheet leaves the editor as it was.
            RechargeCenter::shared().close();
            QVERIFY(editor->hasPanel());
        }
    }

    void previewAddress_data()
    {
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<QString>("expected"); // relative to the base address; empty: none
        QTest::newRow("full image") << QJsonObject { { "imageUrl", "/i.png" }, { "thumbUrl", "/t.png" } } << "i.png";
        QTest::newRow("no leading slash") << QJsonObject { { "imageUrl", "i.png" } } << "i.png";
        QTest::newRow("thumbnail stands in") << QJsonObject { { "thumbUrl", "/t.png" } } << "t.png";
        // An image address that is present but empty is still the one chosen, so the preview shows
        // nothing although a thumbnail exists.
        QTest::newRow("empty image gives none") << QJsonObject { { "imageUrl", "" }, { "thumbUrl", "/t.png" } } << "";
        // Only the start of the text looks like a scheme. It has to be resolved as a relative path
        // and not taken for a complete address.
        QTest::newRow("HTTP in capitals is a path") << QJsonObject { { "imageUrl", "HTTPx.png" } } << "HTTPx.png";
    }
    void previewAddress()
    {
        QFETCH(QJsonObject, extra);
        QFETCH(QString, expected);
        FoldStore store;
        auto editor = showEditor(store, projectJson("done", { panelJson(0, "done", extra) }));
        // Checked on its own first, since resolving an empty path would give the base address and
        // not an empty one.
        QCOMPARE(editor->previewUrl().isEmpty(), expected.isEmpty());
        if (!expected.isEmpty())
            QCOMPARE(editor->previewUrl(), service.baseUrl().resolved(QUrl(expected)));
    }

    // Result page ---------------------------------------------------------------------

    void pdfFileNames_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("expected");
        // The slash, the colon and the question mark each become a dash. The dash before the id
        // follows the last of them, hence two in a row, and the id is cut to its first 6
        // characters.
        QTest::newRow("unsafe characters") << "a/b:c?"
                                           << "abcdef123"
                                           << "Sorvex折页-a-b-c--abcdef.pdf";
        // Six unsafe characters give six dashes, and with the separators on both sides that makes
        // eight.
        QTest::newRow("every unsafe one") << "%*|<>\""
                                          << "x"
                                          << "Sorvex折页--------x.pdf";
        // An empty title is replaced by "fold", so the name does not end up with nothing between
        // its separators.
        QTest::newRow("empty title") << ""
                                     << "abcdefgh"
                                     << "Sorvex折页-fold-abcdef.pdf";
        QTest::newRow("backslash and space stay") << "a\\b c"
                                                  << "123456"
                                                  << "Sorvex折页-a\\b c-123456.pdf";
        QTest::newRow("short id") << "t"
                                  << "ab"
                                  << "Sorvex折页-t-ab.pdf";
        // The id is cleaned like the title. A slash left in it would turn the name into a path
        // with a folder.
        QTest::newRow("slash and NUL in the id") << "t" << QStringLiteral("a/b") + QChar(u'\0') + "cd"
                                                 << "Sorvex折页-t-a-b-cd.pdf";
        QTest::newRow("NUL in the title") << QStringLiteral("a") + QChar(u'\0') + "b"
                                          << "id"
                                          << "Sorvex折页-a-b-id.pdf";
    }
    void pdfFileNames()
    {
        QFETCH(QString, title);
        QFETCH(QString, id);
        QFETCH(QString, expected);
        QCOMPARE(FoldResultController::pdfFileName(title, id), expected);
    }

    void longTitlesFitOneFileName()
    {
        // 100 toned emoji: far past 255 bytes, each one character of two code points.
        QString title;
        // 4 UTF-16 units but 8 bytes in UTF-8, so 100 of them need 800 bytes.
        const QString family = QStringLiteral("\U0001F44D\U0001F3FD");
        for (int i = 0; i < 100; ++i)
            title += family;
        const QString name = FoldResultController::pdfFileName(title, QStringLiteral("abcdef99"));
        // 255 bytes is the usual limit for one file name on Linux file systems. The fixed start
        // takes 13 bytes and the end 11, which leaves 231 for the title, room for at most 28 whole
        // emoji.
        QVERIFY(name.toUtf8().size() <= 255);
        QVERIFY(name.endsWith(QStringLiteral("-abcdef.pdf")));
        const QString kept
            = name.mid(QStringLiteral("Sorvex折页-").size()).chopped(QStringLiteral("-abcdef.pdf").size());
        QVERIFY(!kept.isEmpty());
        // A remainder would mean that the cut went through an emoji, parting it from its skin tone
        // or splitting a surrogate pair.
        QCOMPARE(kept.size() % family.size(), 0);
        QVERIFY(title.startsWith(kept));
        // A name that fits is left as built.
        const QString fits(60, QChar(u'长'));
        // 60 characters of 3 bytes are 180, and with 13 bytes before and 6 after the name has 199,
        // which fits without a cut.
        QCOMPARE(FoldResultController::pdfFileName(fits, QStringLiteral("i")),
            QStringLiteral("Sorvex折页-") + fits + QStringLiteral("-i.pdf"));
    }

    void headerAndButtons()
    {
        FoldResultController page;
        QCOMPARE(page.navigationTitle(), QStringLiteral("折页成品"));
        FoldProject p = detailOf(projectJson("done", {}, { { "designMode", "ai" }, { "creditsCost", 600 } })).project;
        page.setProject(p);
        // 3 folds are shown as 6 faces, and the mode text follows from designMode being "ai".
        QCOMPARE(page.headerText(), QStringLiteral("整册 6 面 · AI 全版面设计"));
        QCOMPARE(page.creditsText(), QStringLiteral("消耗 600 积分"));
        QCOMPARE(page.navigationTitle(), QStringLiteral("咖啡"));
        // The project carries no addresses, so none of the three buttons can be used.
        QVERIFY(!page.canSave());
        QVERIFY(!page.canShareImage());
        QVERIFY(!page.canDownloadPdf());
        p.creditsCost.reset();
        // Sets the address to a present but empty one, which the page treats differently from the
        // missing one above.
        p.resultUrl = QString();
        p.pdfUrl = QString();
        p.title.clear();
        page.setProject(p);
        QVERIFY(page.creditsText().isEmpty());
        QCOMPARE(page.navigationTitle(), QStringLiteral("折页成品"));
        // An empty address still enables its button.
        QVERIFY(page.canSave());
        QVERIFY(page.canDownloadPdf());
        // Sharing the link is stricter than saving: there is nothing to copy from an empty
        // address, so its button stays off.
        QVERIFY(!page.canShareImage());
        // An empty PDF address does nothing at all.
        awaitTask(page.downloadPdfTask());
        QVERIFY(!page.pdfDownloading());
        QCOMPARE(toastText(), QString());
        QCOMPARE(page.pdfTitle(), QStringLiteral("PDF"));
    }

    void savingTheLongImage_data()
    {
        QTest::addColumn<QString>("resultUrl");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("panelAnswers");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("toast");
        QTest::newRow("saved") << "/r.jpg" << 200 << true << "已保存"
                               << "已保存到文件";
        // A cancelled panel is no failure: the button returns to its first title and no toast
        // appears, although the image had been fetched.
        QTest::newRow("panel cancelled") << "/r.jpg" << 200 << false << "保存"
                                         << "";
        // Fails without a request and with a toast of its own, so the user is not told to try
        // again for an image that does not exist.
        QTest::newRow("empty address") << "" << 200 << true << "重试保存"
                                       << "没有可保存的图片";
        QTest::newRow("not found") << "/r.jpg" << 404 << true << "重试保存"
                                   << "保存失败，请重试";
    }
    void savingTheLongImage()
    {
        QFETCH(QString, resultUrl);
        QFETCH(int, status);
        QFETCH(bool, panelAnswers);
        QFETCH(QString, title);
        QFETCH(QString, toast);
        QTemporaryDir dir;
        ScopedFilePanels panels;
        const QString target = dir.filePath(QStringLiteral("out.jpg"));
        // One scripted answer for the one panel this test opens; std::nullopt plays a cancel.
        panels.panels.saveScript = { panelAnswers ? std::optional<QString>(target) : std::nullopt };
        const QByteArray jpeg = ImageFixtures::encode(ImageFixtures::halves(40, 400), "jpg");
        // The 404 row carries a valid JPEG as its body too, so the failure must come from the
        // status and not from the content.
        service.route("GET", "/r.jpg", FakeReply::text(status, jpeg, "image/jpeg").heldBack());
        FoldResultController page;
        page.setProject(detailOf(projectJson("done", {}, { { "resultUrl", resultUrl } })).project);
        QCOMPARE(page.saveTitle(), QStringLiteral("保存"));
        page.save();
        // With an empty address no request is sent, and waiting for a held one would fail the
        // test.
        if (!resultUrl.isEmpty()) {
            QVERIFY(service.waitForHeld("GET", "/r.jpg"));
            QCOMPARE(page.saveTitle(), QStringLiteral("保存中"));
            QVERIFY(!page.canSave());
            QVERIFY(service.release("GET", "/r.jpg"));
        }
        QTRY_VERIFY(page.saveState() != FoldResultController::SaveState::Saving);
        QCOMPARE(page.saveTitle(), title);
        QCOMPARE(toastText(), toast);
        // The target may exist only in the row that ends as saved, which rules out a file left
        // behind by a failure or a cancel.
        QCOMPARE(QFile::exists(target), title == QStringLiteral("已保存"));
        // The file holds the very bytes that were sent. Decoding and encoding the image again
        // would change them.
        if (title == QStringLiteral("已保存"))
            QCOMPARE(readFile(target), jpeg);
    }

    void fetchingThePdf_data()
    {
        QTest::addColumn<QString>("reply"); // pdf, 404, html, dropped
        QTest::addColumn<bool>("ok");
        QTest::newRow("a PDF") << "pdf" << true;
        QTest::newRow("not found") << "404" << false;
        QTest::newRow("a web page") << "html" << false;
        QTest::newRow("connection dropped") << "dropped" << false;
    }
    void fetchingThePdf()
    {
        QFETCH(QString, reply);
        QFETCH(bool, ok);
        const QByteArray pdf = pdfBytes();
        // The 404 and the dropped connection also start from a real PDF, so only the status or the
        // broken transfer can make them fail. The web page has status 200 and must be told by what
        // it contains.
        FakeReply answer = FakeReply::text(200, pdf, "application/pdf");
        if (reply == QLatin1String("404"))
            answer = FakeReply::text(404, pdf, "application/pdf");
        else if (reply == QLatin1String("html"))
            answer = FakeReply::text(200, "<html><body>维护中</body></html>");
        else if (reply == QLatin1String("dropped"))
            answer.dropMidReply = true;
        service.route("GET", "/f.pdf", answer.heldBack());

        // Another local user's link under the name in the shared temporary
        // folder: the program never writes through it.
        const QString id
            = QStringLiteral("pdf-%1").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
        // The name the page will give its PDF. For the row "a PDF" the id is "pdf-a_PDF", of which
        // the name keeps "pdf-a_", and the title "a/b" becomes "a-b".
        const QString name = FoldResultController::pdfFileName(QStringLiteral("a/b"), id);
        const QTemporaryDir elsewhere;
        const QString victim = elsewhere.filePath(QStringLiteral("victim"));
        {
            QFile file(victim);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("victim");
        }
        const QString planted = QDir(QDir::tempPath()).filePath(name);
        // Linking fails when the name is already taken, for instance by a run that was cut short,
        // so a leftover goes first.
        QFile::remove(planted);
        QVERIFY(QFile::link(victim, planted));
        // QVERIFY returns from the test when it fails. The guard takes the link away then as well,
        // and removing a link leaves the file it points to.
        const auto cleanUp = qScopeGuard([&] { QFile::remove(planted); });

        // Declared outside the block so that the file can still be looked for after the page has
        // been destroyed.
        QString path;
        {
            FoldResultController page;
            FoldProject p = detailOf(projectJson("done", {}, { { "pdfUrl", "/f.pdf" } })).project;
            // The page must build the same name as the planted link, so the project gets the same
            // id and title.
            p.id = id;
            p.title = QStringLiteral("a/b");
            page.setProject(p);
            page.downloadPdf();
            QVERIFY(service.waitForHeld("GET", "/f.pdf"));
            QCOMPARE(page.pdfTitle(), QStringLiteral("下载中"));
            QVERIFY(!page.canDownloadPdf());
            QVERIFY(service.release("GET", "/f.pdf"));
            QTRY_VERIFY(!page.pdfDownloading());
            QCOMPARE(page.hasLocalPdf(), ok);
            QCOMPARE(toastText(),
                ok ? QStringLiteral("PDF 已就绪，可分享导出") : QStringLiteral("PDF 下载失败，请检查网络后重试"));
            QCOMPARE(toastIsError(), !ok);
            QCOMPARE(page.pdfTitle(), ok ? QStringLiteral("分享 PDF") : QStringLiteral("PDF"));
            // Writing through the link would have replaced this text with the PDF.
            QCOMPARE(readFile(victim), QByteArray("victim"));
            if (ok) {
                // In a private folder of the program's own, under its name.
                path = page.localPdfPath();
                QCOMPARE(QFileInfo(path).fileName(), name);
                QVERIFY2(path.startsWith(ExportFolder::root() + QStringLiteral("/save-")), qPrintable(path));
                QCOMPARE(readFile(path), pdf);
                // Readable and writable for the owner alone, and the folder around it is open to
                // the owner alone.
                QCOMPARE(fileMode(path), 0600);
                QCOMPARE(fileMode(QFileInfo(path).absolutePath()), 0700);
                // Fetched once: the item now shares.
                awaitTask(page.downloadPdfTask());
                QCOMPARE(service.count("GET", "/f.pdf"), 1);
            }
            // Counted while the page still lives. After a failed download nothing may be left in
            // the program's folder, not even an empty subfolder.
            QCOMPARE(QDir(ExportFolder::root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), ok ? 2 : 0);
        }
        // Nothing outlives the page.
        QVERIFY(!QFile::exists(path));
        // The page is gone with the end of the block, and its private folder has to go with it and
        // not only the file.
        QCOMPARE(QDir(ExportFolder::root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    // The download came whole but could not be written into the program's
    // own folder: no fault of the network, and said so. "limit" is a
    // fraction of the PDF's size: half of it cuts the file, none takes no
    // folder either.
    void aPdfThatCannotBeWrittenSaysWhy_data()
    {
        QTest::addColumn<double>("limit");
        QTest::newRow("the file is cut") << 0.5;
        QTest::newRow("no folder can be made") << 0.0;
    }
    void aPdfThatCannotBeWrittenSaysWhy()
    {
        QFETCH(double, limit);
        const QByteArray pdf = pdfBytes();
        service.route("GET", "/f.pdf", FakeReply::text(200, pdf, "application/pdf"));
        FoldResultController page;
        page.setProject(detailOf(projectJson("done", {}, { { "pdfUrl", "/f.pdf" } })).project);
        {
            // The limit lasts for this block only, so the checks after it run without it. With 0.5
            // the writing stops halfway through the PDF, and with 0.0 not a single byte can be
            // written.
            const FileSizeLimit sizeLimit { rlim_t(pdf.size() * limit) };
            awaitTask(page.downloadPdfTask());
        }
        // The download itself succeeded, so it must not be repeated because the writing failed.
        QCOMPARE(service.count("GET", "/f.pdf"), 1);
        QVERIFY(!page.hasLocalPdf());
        QCOMPARE(toastText(), SaveFailure::fileTooLargeText);
        QVERIFY(toastIsError());
        // The part that was written, and the folder made for it, must not stay behind.
        QCOMPARE(QDir(ExportFolder::root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    void sharingThePdfSavesACopy()
    {
        service.route("GET", "/f.pdf", FakeReply::text(200, pdfBytes(), "application/pdf"));
        FoldResultController page;
        // "share1" has exactly 6 characters, so the suggested name checked below contains it
        // whole.
        page.setProject(detailOf(projectJson("done", {}, { { "pdfUrl", "/f.pdf" }, { "id", "share1" } })).project);
        awaitTask(page.downloadPdfTask());
        QVERIFY(page.hasLocalPdf());
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("copy.pdf"));
        {
            // The target exists beforehand with other content, so the test can tell a cancelled
            // save, which leaves "old", from a copy that replaces it.
            QFile existing(target);
            QVERIFY(existing.open(QIODevice::WriteOnly));
            existing.write("old");
        }
        ScopedFilePanels panels;
        // Used in order: the first share is cancelled, the second gets the target.
        panels.panels.saveScript = { std::nullopt, target };
        // Cancelled: nothing written, nothing said.
        ToastCenter::shared().dismiss();
        awaitTask(page.sharePdfTask());
        QCOMPARE(readFile(target), QByteArray("old"));
        QCOMPARE(toastText(), QString());
        awaitTask(page.sharePdfTask());
        QCOMPARE(readFile(target), readFile(page.localPdfPath()));
        QCOMPARE(panels.panels.requests().last().suggestedName, QStringLiteral("Sorvex折页-咖啡-share1.pdf"));
        QCOMPARE(toastText(), QStringLiteral("PDF 已导出"));
        // A copy that fails says why, as every save does.
        panels.panels.saveScript = { dir.filePath(QStringLiteral("missing/copy.pdf")) };
        awaitTask(page.sharePdfTask());
        QCOMPARE(toastText(), SaveFailure::missingFolderText);
    }

    // The page may go while its save panel is open: the save holds the
    // PDF until its copy has ended, and only then does the PDF go.
    void thePdfOutlivesItsPageUntilTheSaveEnds()
    {
        service.route("GET", "/f.pdf", FakeReply::text(200, pdfBytes(), "application/pdf"));
        auto page = std::make_unique<FoldResultController>();
        page->setProject(detailOf(projectJson("done", {}, { { "pdfUrl", "/f.pdf" }, { "id", "held1" } })).project);
        awaitTask(page->downloadPdfTask());
        QVERIFY(page->hasLocalPdf());
        const QString source = page->localPdfPath();
        const QByteArray pdf = readFile(source);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("copy.pdf"));

        HeldSavePanel panel;
        FilePanels::setShared(&panel);
        // Declared after the panel and so run before it is destroyed. The shared pointer never
        // refers to a panel that is gone, even when a check ends the test early.
        const auto restore = qScopeGuard([] { FilePanels::setShared(nullptr); });
        ToastCenter::shared().dismiss();
        // A QCoro task runs at once up to its first suspension, so the panel is already waiting on
        // the next line, with no event loop in between.
        QCoro::Task<> sharing = page->sharePdfTask();
        QVERIFY(panel.waiting);
        // The page is destroyed while its own coroutine is suspended in the panel. From here on
        // that coroutine must not use the page.
        page.reset();
        // Still there while the panel is open.
        QCOMPARE(readFile(source), pdf);
        panel.answer(target);
        // A task can only be moved. Awaiting it here makes sure the copy has ended before the
        // files are compared.
        awaitTask(std::move(sharing));
        QCOMPARE(readFile(target), pdf);
        QCOMPARE(toastText(), QStringLiteral("PDF 已导出"));
        // And gone with the save.
        QVERIFY(!QFile::exists(source));
        QCOMPARE(QDir(ExportFolder::root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    void sharingTheLinkCopiesIt()
    {
        FoldResultController page;
        // A complete address on another host has to be copied as it stands, without the base
        // address.
        page.setProject(detailOf(projectJson("done", {}, { { "resultUrl", "https://cdn.example/r.png" } })).project);
        QVERIFY(page.canShareImage());
        page.shareImage();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("https://cdn.example/r.png"));
    }
};

// Both Q_OBJECT classes are defined in a .cpp, so their generated meta-object code has to be
// included below, after the definitions it refers to.
SORVEX_TEST_MAIN(FoldProjectPagesTest)
#include "tst_foldprojectpages.moc"
