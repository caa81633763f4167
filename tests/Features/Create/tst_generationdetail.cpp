/*
 * Drives a GenerationDetailController against a fake HTTP service and checks what it shows, what
 * it sends and what it changes around it. Before each test, init builds a new app state, draft,
 * store and controller and wires them together. A typical test sets routes on the service, hands a
 * job to the controller, awaits a task, then reads the outcome from the controller, its
 * collaborators and the shared toast centre. Functions ending in _data fill the table that the
 * test of the same name reads one row at a time, so column names and types must agree between the
 * two.
 */
#include "Await.h"
#include "ImageFixtures.h"
#include "ScriptedFilePanels.h"
#include "ServiceFixture.h"
#include "TestMain.h"

#include "Core/Design/ToastCenter.h"
#include "Core/State/AppState.h"
#include "Core/State/CreateDraft.h"
#include "Core/State/GenerationStore.h"
#include "Features/Create/GenerationDetailController.h"
#include "Shared/APIClient.h"

#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <ctime>

namespace {

// A flat colour survives lossy JPEG coding almost unchanged, so a decoded picture can still be
// told apart by its hue.
QByteArray jpegOf(QColor color)
{
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(color);
    return ImageFixtures::encode(image, "jpeg", 95);
}

// The slash in the id is deliberate test input: publish checks that it is escaped in the request
// path. Leaving demo out keeps the field unset, which is not the same as false.
Generation job(const QString& status, QStringList images = {}, std::optional<bool> demo = std::nullopt)
{
    Generation g;
    g.id = QStringLiteral("g/1");
    g.status = status;
    g.model = QStringLiteral("seedream-pro");
    g.prompt = QStringLiteral("海边的灯塔");
    g.size = QStringLiteral("1024x1536");
    // The count must be read before the next line moves the list away; afterwards its size could
    // no longer be relied on.
    g.n = qint64(images.size());
    g.images = std::move(images);
    g.demo = demo;
    return g;
}

QString rowValue(const QVariantList& rows, const QString& label)
{
    for (const QVariant& row : rows) {
        const QVariantMap map = row.toMap();
        if (map.value(QStringLiteral("label")).toString() == label)
            return map.value(QStringLiteral("value")).toString();
    }
    return QStringLiteral("<none>");
}

// Samples the centre pixel, (12, 8) for a 24x16 picture, and uses thresholds because JPEG does not
// keep exact values. Data that fails to decode gives a null image, whose invalid colour has a red
// of 0, so the result is false.
bool redDominant(const QImage& image)
{
    const QColor c = image.pixelColor(image.width() / 2, image.height() / 2);
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}

} // namespace

// Lets the data tables carry whole replies as a column, since QFETCH looks values up by meta type.
// The macro has to stay outside the unnamed namespace.
Q_DECLARE_METATYPE(FakeReply)

class GenerationDetailTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture { ServiceFixture::ClientOnly };
    FakeService& service = fixture.service;
    // The controller and the store are handed raw pointers to the objects declared before them, so
    // this order also gives a valid destruction order.
    std::unique_ptr<AppState> appState;
    std::unique_ptr<CreateDraft> draft;
    std::unique_ptr<GenerationStore> store;
    std::unique_ptr<GenerationDetailController> detail;

    // Encoded once and reused, so a saved file can be compared byte for byte with what the service
    // sent.
    const QByteArray blue = jpegOf(Qt::blue);
    const QByteArray red = jpegOf(Qt::red);

    void show(const Generation& gen) { detail->setGeneration(gen); }
    // A finished job of two pictures, the second (red) on show.
    void showSecondOfTwo()
    {
        service.route("GET", "/media/0.jpg", FakeReply::text(200, blue, "image/jpeg"));
        service.route("GET", "/media/1.jpg", FakeReply::text(200, red, "image/jpeg"));
        // The second path has no leading slash but is routed as /media/1.jpg, so the tests using
        // this helper also cover resolving such a path.
        show(job(QStringLiteral("succeeded"), { QStringLiteral("/media/0.jpg"), QStringLiteral("media/1.jpg") }));
        detail->setSelectedImageIndex(1);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The time row is expected in local time, so the zone is fixed for the whole run. tzset
        // makes the C library pick up the changed variable; without both, metaRows would depend on
        // the machine.
        qputenv("TZ", "Asia/Shanghai");
        tzset();
    }

    void init()
    {
        fixture.begin();
        // The toast centre is shared by the whole process. A toast left by an earlier test would
        // break the checks that expect an empty text or no active toast.
        ToastCenter::shared().dismiss();
        appState = std::make_unique<AppState>();
        draft = std::make_unique<CreateDraft>();
        store = std::make_unique<GenerationStore>(appState.get());
        detail = std::make_unique<GenerationDetailController>();
        detail->setAppState(appState.get());
        detail->setDraft(draft.get());
        detail->setStore(store.get());
    }
    void cleanup()
    {
        // Reverse of the order in init: the controller goes before the objects it was given, and
        // the store before the app state.
        detail.reset();
        store.reset();
        draft.reset();
        appState.reset();
    }

    // What the sheet shows and offers for each kind of job.
    void shapes_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("images");
        QTest::addColumn<bool>("demo");
        QTest::addColumn<int>("pager");
        QTest::addColumn<QString>("emptyText");
        QTest::addColumn<bool>("publishRow");
        QTest::addColumn<bool>("publishEnabled");
        QTest::addColumn<QString>("flags"); // save, share, edit, delete
        using P = GenerationDetailController::PagerMode;
        // While a job is still rendering, the publish row is hidden and not even delete is
        // offered.
        QTest::newRow("active, no pictures")
            << "rendering" << 0 << false << int(P::Empty) << "成像中…" << false << false << "----";
        // A failed job shows the publish row but disabled, and can only be deleted.
        QTest::newRow("failed, no pictures")
            << "failed" << 0 << false << int(P::Empty) << "暂无图片" << true << false << "---d";
        // The flags "s--d" mean save and delete are offered, share and edit are not. Save is on
        // although there is no picture; saveOfADemoJobWithoutPictures covers what then happens.
        QTest::newRow("demo, no pictures")
            << "succeeded" << 0 << true << int(P::DemoPlaceholder) << "暂无图片" << true << true << "s--d";
        QTest::newRow("finished with pictures")
            << "succeeded" << 2 << false << int(P::Images) << "暂无图片" << true << true << "ssed";
    }
    void shapes()
    {
        QFETCH(QString, status);
        QFETCH(int, images);
        QFETCH(bool, demo);
        QFETCH(int, pager);
        QFETCH(QString, emptyText);
        QFETCH(bool, publishRow);
        QFETCH(bool, publishEnabled);
        QFETCH(QString, flags);
        QStringList entries;
        for (int i = 0; i < images; ++i)
            entries << QStringLiteral("/media/%1.jpg").arg(i);
        // A false demo column becomes an unset field, so an explicit false is not covered here.
        show(job(status, entries, demo ? std::optional<bool>(true) : std::nullopt));
        QCOMPARE(int(detail->pagerMode()), pager);
        QCOMPARE(detail->emptyText(), emptyText);
        QCOMPARE(detail->showsPublishRow(), publishRow);
        QCOMPARE(detail->publishEnabled(), publishEnabled);
        // Wrapping the first piece in QString makes each + a string concatenation; two bare
        // literals would be pointers, which cannot be added.
        const QString actual = QString(detail->canSave() ? "s" : "-") + (detail->canShare() ? "s" : "-")
            + (detail->canEdit() ? "e" : "-") + (detail->canDelete() ? "d" : "-");
        QCOMPARE(actual, flags);
        QCOMPARE(
            rowValue(detail->metaRows(), "模式"), demo ? QStringLiteral("演示（占位图）") : QStringLiteral("<none>"));
    }

    void metaRows_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("engine");
        QTest::newRow("known engine") << "seedream-pro"
                                      << "Sorvex·Veyl Pro";
        // A model id that is not recognised, or is empty, falls back to one generic engine name
        // instead of showing the raw id.
        QTest::newRow("unknown engine") << "mystery-1"
                                        << "Sorvex引擎";
        QTest::newRow("empty engine") << ""
                                      << "Sorvex引擎";
    }
    void metaRows()
    {
        QFETCH(QString, model);
        QFETCH(QString, engine);
        Generation g = job(QStringLiteral("succeeded"));
        g.model = model;
        g.creditsCost = 30;
        // 08:05 UTC is 16:05 in the UTC+8 zone set by initTestCase, which is the time expected
        // below.
        g.createdAt = QStringLiteral("2025-03-09T08:05:00Z");
        show(g);
        const QVariantList rows = detail->metaRows();
        QCOMPARE(rowValue(rows, "引擎"), engine);
        QCOMPARE(rowValue(rows, "尺寸"), QStringLiteral("1024×1536"));
        QCOMPARE(rowValue(rows, "张数"), QStringLiteral("0"));
        QCOMPARE(rowValue(rows, "积分"), QStringLiteral("30"));
        QCOMPARE(rowValue(rows, "时间"), QStringLiteral("03月09日 16:05"));
        // Five rows exactly: engine, size, count, credits and time. The count row stays even at
        // zero, and no mode row appears because demo is unset.
        QCOMPARE(rows.size(), 5);
    }

    // Saving writes the picture on show, not the first one.
    void saveWritesThePictureOnShow()
    {
        showSecondOfTwo();
        QTemporaryDir dir;
        ScopedFilePanels scoped;
        const QString target = dir.filePath(QStringLiteral("out.jpg"));
        // One scripted answer for the one save panel expected; the object has to stay in scope
        // until the save has finished.
        scoped.panels.saveScript = { target };

        awaitTask(detail->saveToAlbum());

        QCOMPARE(detail->saveState(), GenerationDetailController::SaveState::Saved);
        QCOMPARE(detail->saveTitle(), QStringLiteral("已保存"));
        QCOMPARE(ToastCenter::shared().text(), QStringLiteral("已保存到文件"));
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Equality of bytes, not just of colour: the download is written as received, without
        // being encoded again.
        QCOMPARE(file.readAll(), red);
        // The picture not on show must not even be fetched.
        QCOMPARE(service.count("GET", "/media/0.jpg"), 0);
    }

    // Every way a save can end short of a file.
    void saveFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("panelAsked");
        using S = GenerationDetailController::SaveState;
        // An error status is a failed download, even when its body is a picture.
        QTest::newRow("not found") << 404 << false << int(S::Failed) << "重试保存" << QStringLiteral("保存失败，请重试")
                                   << false;
        QTest::newRow("server error") << 500 << false << int(S::Failed) << "重试保存"
                                      << QStringLiteral("保存失败，请重试") << false;
        // Cancelling is not an error: the state returns to Idle and no toast appears. Together
        // with the failed rows, which never reach the panel, this pins the order: download first,
        // then ask for a target.
        QTest::newRow("panel cancelled") << 200 << true << int(S::Idle) << "保存" << QString() << true;
    }
    void saveFailures()
    {
        QFETCH(int, status);
        QFETCH(bool, cancel);
        QFETCH(int, state);
        QFETCH(QString, title);
        QFETCH(QString, toast);
        QFETCH(bool, panelAsked);
        service.route("GET", "/media/0.jpg", FakeReply::text(status, red, "image/jpeg"));
        show(job(QStringLiteral("succeeded"), { QStringLiteral("/media/0.jpg") }));
        ScopedFilePanels scoped;
        // With no scripted answer the panel acts as cancelled. The failing rows do get a target,
        // so only the failed download can stop them.
        if (!cancel)
            scoped.panels.saveScript = { QDir::temp().filePath(QStringLiteral("never.jpg")) };

        awaitTask(detail->saveToAlbum());

        QCOMPARE(int(detail->saveState()), state);
        QCOMPARE(detail->saveTitle(), title);
        QCOMPARE(ToastCenter::shared().text(), toast);
        // In this table each toast is an error toast, so an empty text must also mean no error
        // flag.
        QCOMPARE(ToastCenter::shared().isError(), !toast.isEmpty());
        QCOMPARE(scoped.panels.requests().size(), panelAsked ? 1 : 0);
    }

    void saveOfADemoJobWithoutPictures()
    {
        show(job(QStringLiteral("succeeded"), {}, true));
        // Saving is offered even though nothing can be saved; the attempt then fails with its own
        // message rather than the download one.
        QVERIFY(detail->canSave());
        awaitTask(detail->saveToAlbum());
        QCOMPARE(detail->saveState(), GenerationDetailController::SaveState::Failed);
        QCOMPARE(detail->saveTitle(), QStringLiteral("重试保存"));
        QCOMPARE(ToastCenter::shared().text(), QStringLiteral("没有可保存的图片"));
        QVERIFY(ToastCenter::shared().isError());
    }

    // Editing loads the picture on show as the draft's only reference and
    // takes the window to image creation.
    void editLoadsThePictureOnShow()
    {
        showSecondOfTwo();
        // An old prompt is put in first so that the empty prompt checked below proves that editing
        // clears it.
        draft->setPrompt(QStringLiteral("旧的"));
        QSignalSpy dismissed(detail.get(), &GenerationDetailController::dismissRequested);

        awaitTask(detail->startEdit());

        QCOMPARE(draft->referenceImages().size(), 1);
        // Checked by colour, not bytes, so the test does not depend on the reference keeping its
        // original encoding.
        QVERIFY(redDominant(QImage::fromData(draft->referenceImages().first().data)));
        // The job itself names another model: editing switches the draft to this one while keeping
        // the job's size.
        QCOMPARE(draft->model(), QStringLiteral("gpt-image-2.5"));
        QCOMPARE(draft->sizeId(), QStringLiteral("1024x1536"));
        QCOMPARE(draft->prompt(), QString());
        QCOMPARE(appState->section(), AppSection::Create);
        QCOMPARE(appState->createTab(), CreateTab::Image);
        QCOMPARE(dismissed.size(), 1);
        QCOMPARE(ToastCenter::shared().text(), QStringLiteral("编辑模式：原图已挂载为参考图，描述你想修改的地方"));
        QVERIFY(!detail->editLoading());
    }

    void editFailures_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("toast");
        // The body is a valid picture, so only the status can cause this failure. The next row is
        // the reverse: a good status with a body that cannot be decoded, reported with a different
        // toast.
        QTest::newRow("error status") << FakeReply::text(403, red, "image/jpeg")
                                      << QStringLiteral("原图加载失败，请检查网络后重试");
        QTest::newRow("not a picture") << FakeReply::text(200, "<html>hello</html>")
                                       << QStringLiteral("原图处理失败，请稍后再试");
    }
    void editFailures()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, toast);
        service.route("GET", "/media/0.jpg", reply);
        show(job(QStringLiteral("succeeded"), { QStringLiteral("/media/0.jpg") }));
        QSignalSpy dismissed(detail.get(), &GenerationDetailController::dismissRequested);
        QSignalSpy loading(detail.get(), &GenerationDetailController::editLoadingChanged);

        awaitTask(detail->startEdit());

        QCOMPARE(ToastCenter::shared().text(), toast);
        QVERIFY(ToastCenter::shared().isError());
        // Two changes, on and then off: the loading flag must be cleared on failure too.
        QCOMPARE(loading.size(), 2);
        QVERIFY(!detail->editLoading());
        QCOMPARE(dismissed.size(), 0);
        QCOMPARE(draft->referenceImages().size(), 0);
        // Home is the section the app state starts in, so a failed edit must leave the user where
        // they were, with the sheet open and the draft without references.
        QCOMPARE(appState->section(), AppSection::Home);
    }

    void publish_data()
    {
        QTest::addColumn<bool>("wanted");
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<bool>("published");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("isError");
        QTest::newRow("publish") << true << FakeReply::ok(QJsonObject { { "id", "g/1" }, { "isPublic", true } }) << true
                                 << QStringLiteral("已发布到广场") << false;
        QTest::newRow("withdraw") << false << FakeReply::ok(QJsonObject { { "id", "g/1" }, { "isPublic", false } })
                                  << false << QStringLiteral("已取消发布") << false;
        // The message from the service is shown as it is. The row after it gets a successful reply
        // whose isPublic disagrees with the request, and must end in the generic error.
        QTest::newRow("service error") << true << FakeReply::fail(500, "审核未通过") << false << "审核未通过" << true;
        // The service kept the work private: that is no success.
        QTest::newRow("not confirmed") << true << FakeReply::ok(QJsonObject { { "id", "g/1" }, { "isPublic", false } })
                                       << false << QStringLiteral("操作失败，请检查网络后重试") << true;
    }
    void publish()
    {
        QFETCH(bool, wanted);
        QFETCH(FakeReply, reply);
        QFETCH(bool, published);
        QFETCH(QString, toast);
        QFETCH(bool, isError);
        Generation g = job(QStringLiteral("succeeded"), { QStringLiteral("/media/0.jpg") });
        // Starts from the opposite state, so each row asks for a real change.
        g.isPublic = !wanted;
        store->applyUpdate(g);
        show(g);
        // Setting the job alone does not update the published flag; this call copies it from the
        // job.
        detail->syncPublished();
        QCOMPARE(detail->published(), !wanted);
        service.route("POST", "/api/generate/g/1/publish", reply);

        // The task is kept instead of awaited at once, so the busy state can be checked while the
        // request is still pending.
        auto task = detail->runTogglePublish(wanted);
        QVERIFY(detail->publishBusy());
        QVERIFY(!detail->publishEnabled());
        awaitTask(std::move(task));

        QCOMPARE(service.count("POST", "/api/generate/g/1/publish"), 1);
        const RecordedRequest request = service.requestsTo("POST", "/api/generate/g/1/publish").first();
        // The slash in the id must travel as %2F, otherwise "g/1" would read as two path segments.
        // The route and the count above use the unescaped form.
        QVERIFY(request.rawPath.startsWith("/api/generate/g%2F1/publish"));
        QCOMPARE(request.jsonBody(), (QJsonObject { { "published", wanted } }));
        // On failure the flag keeps its earlier value: with wanted true it started false and stays
        // false.
        QCOMPARE(detail->published(), published);
        QCOMPARE(ToastCenter::shared().text(), toast);
        QCOMPARE(ToastCenter::shared().isError(), isError);
        QVERIFY(!detail->publishBusy());
    }

    // The first sync takes the job's value and later ones are ignored, even after the same job is
    // set again with isPublic turned off.
    void syncPublishedOnlyOnce()
    {
        Generation g = job(QStringLiteral("succeeded"));
        g.isPublic = true;
        show(g);
        QVERIFY(!detail->published());
        detail->syncPublished();
        QVERIFY(detail->published());
        g.isPublic = false;
        show(g);
        detail->syncPublished();
        QVERIFY(detail->published());
    }

    void deleteJob_data()
    {
        QTest::addColumn<bool>("demo");
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("toast");
        QTest::newRow("deleted") << false << FakeReply::okEmpty() << true << QString();
        QTest::newRow("refused") << false << FakeReply::fail(403, "无权删除") << false << "无权删除";
        // The route would answer with an error, so this row can only close the sheet without a
        // toast if no request is sent.
        QTest::newRow("demo: nothing sent") << true << FakeReply::fail(500, "x") << true << QString();
    }
    void deleteJob()
    {
        QFETCH(bool, demo);
        QFETCH(FakeReply, reply);
        QFETCH(bool, closes);
        QFETCH(QString, toast);
        // This is the demo mode of the whole app, not the demo field of the job, which stays unset
        // here.
        if (demo)
            appState->enterDemoMode();
        const Generation g = job(QStringLiteral("failed"));
        // The job has to be in the store first, so that its removal, or its survival after a
        // refusal, can be seen below.
        store->applyUpdate(g);
        show(g);
        service.route("DELETE", "/api/generate/g/1", reply);
        QSignalSpy dismissed(detail.get(), &GenerationDetailController::dismissRequested);

        awaitTask(detail->runDelete());

        QCOMPARE(service.count("DELETE", "/api/generate/g/1"), demo ? 0 : 1);
        QCOMPARE(dismissed.size(), closes ? 1 : 0);
        QCOMPARE(store->job(g.id).has_value(), !closes);
        QCOMPARE(ToastCenter::shared().text(), toast);
    }

    // Copies prompt, model and size from a job into the draft and opens image creation. It works
    // for a failed job without pictures, needs no download and so nothing to await, and shows no
    // toast, unlike startEdit.
    void replicate()
    {
        Generation g = job(QStringLiteral("failed"));
        g.model = QStringLiteral("gpt-image-2.5");
        show(g);
        QSignalSpy dismissed(detail.get(), &GenerationDetailController::dismissRequested);
        detail->replicate();
        QCOMPARE(draft->prompt(), g.prompt);
        QCOMPARE(draft->model(), QStringLiteral("gpt-image-2.5"));
        QCOMPARE(draft->sizeId(), QStringLiteral("1024x1536"));
        QCOMPARE(appState->section(), AppSection::Create);
        QCOMPARE(appState->createTab(), CreateTab::Image);
        QCOMPARE(dismissed.size(), 1);
        QVERIFY(!ToastCenter::shared().active());
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file;
// without it the meta-object code would not be linked.
SORVEX_TEST_MAIN(GenerationDetailTest)
#include "tst_generationdetail.moc"
