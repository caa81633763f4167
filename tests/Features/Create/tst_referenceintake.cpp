/*
 * Drives a ReferenceIntake against a real CreateDraft and checks what ends up in the draft, in the
 * shared toast and in the processing count. A typical test sets the engine and a starting list
 * with fill(), feeds images in by one road (drop, paste, picker or panel), waits with settle() or
 * awaitTask(), and then reads the draft. The wait is needed because images are prepared in the
 * background, so the draft still holds the old list right after the call. The image files are
 * written once for the run, while clock, draft and intake are made anew for each test.
 */
#include "Await.h"
#include "ForeignClipboard.h"
#include "ImageFixtures.h"
#include "ManualClock.h"
#include "ScriptedFilePanels.h"
#include "TestMain.h"

#include "Core/Design/ToastCenter.h"
#include "Core/State/CreateDraft.h"
#include "Features/Create/ReferenceIntake.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>

// The roads by which reference images reach the draft: limits, overflow
// messages, failures and the progress count.
class ReferenceIntakeTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Members are destroyed in reverse order, so intake goes before the draft it points to, and
    // the clock outlives both. cleanup() resets them in the same order.
    std::unique_ptr<ScopedManualClock> clock;
    std::unique_ptr<CreateDraft> draft;
    std::unique_ptr<ReferenceIntake> intake;
    QString goodPath;
    QString widePath;
    QString brokenPath;
    QString textPath;

    // Puts count placeholder entries straight into the draft, past the intake and its limit. That
    // makes states like 13 references under an engine that allows 10 possible. The bytes are no
    // decodable picture, so tests may count these entries but must not decode them.
    void fill(const QString& engine, int count)
    {
        draft->setModel(engine);
        const EncodedImage one { QByteArray("\x89PNG-fixture", 12), QStringLiteral("image/png") };
        draft->setReferenceImages(QList<EncodedImage>(count, one));
    }
    QStringList goods(int n) const { return QStringList(n, goodPath); }
    // Runs the event loop until the intake is idle, which lets background results arrive. On a
    // timeout the macro records the failure and returns from this helper only, so the calling test
    // carries on to its own checks.
    void settle() { QTRY_VERIFY(!intake->busy()); }
    QString toastText() const { return ToastCenter::shared().text(); }
    bool toastIsError() const { return ToastCenter::shared().isError(); }

private Q_SLOTS:
    void initTestCase()
    {
        dir = std::make_unique<QTemporaryDir>();
        goodPath = dir->filePath("good.png");
        widePath = dir->filePath("wide.jpg");
        brokenPath = dir->filePath("broken.png");
        textPath = dir->filePath("notes.txt");
        // 40 x 30 lies well below the 2048 upload size, so this picture keeps its width.
        // pickedBatchKeepsOrder tells it from the wide one by that.
        QImage small(40, 30, QImage::Format_RGB32);
        small.fill(Qt::red);
        QVERIFY(small.save(goodPath));
        QImage wide(3000, 1000, QImage::Format_RGB32);
        wide.fill(Qt::blue);
        QVERIFY(wide.save(widePath));
        // Both files hold the same bytes and differ in name only. broken.png is accepted as an
        // image and then fails to decode, while menuPaste expects notes.txt to be passed over as
        // no image at all.
        for (const QString& path : { brokenPath, textPath }) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not an image");
        }
    }

    void init()
    {
        // The clock is set up before the objects under test are made. The toast centre is shared
        // by the whole process, so a message left by an earlier test has to be cleared here.
        clock = std::make_unique<ScopedManualClock>();
        ToastCenter::shared().dismiss();
        draft = std::make_unique<CreateDraft>();
        intake = std::make_unique<ReferenceIntake>();
        intake->setDraft(draft.get());
    }

    void cleanup()
    {
        // The intake holds a plain pointer to the draft, so it must go first.
        intake.reset();
        draft.reset();
        ToastCenter::shared().dismiss();
        clock.reset();
    }

    void limitFollowsEngine_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("limit");
        QTest::newRow("lite") << "seedream-lite" << 14;
        QTest::newRow("pro") << "seedream-pro" << 10;
        QTest::newRow("gpt") << "gpt-image-2.5" << 10;
    }
    void limitFollowsEngine()
    {
        QFETCH(QString, engine);
        QFETCH(int, limit);
        draft->setModel(engine);
        QCOMPARE(intake->limit(), limit);
        QCOMPARE(ReferenceIntake::panelTitle(intake->limit()), QStringLiteral("选择参考图（最多 %1 张）").arg(limit));
    }

    void dropTakesTheRoom_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("dropped");
        QTest::addColumn<int>("after");
        // Expected return value of handleDrop: whether any image was taken on for preparation.
        QTest::addColumn<bool>("started");
        QTest::addColumn<QString>("toast");
        QTest::newRow("room for all") << "seedream-lite" << 0 << 2 << 2 << true << "";
        // Room is 14 - 12 = 2, so two of the five files are taken and three are ignored with a
        // message.
        QTest::newRow("lite 12 + 5") << "seedream-lite" << 12 << 5 << 14 << true << "最多 14 张参考图，超出已忽略";
        // With no room left nothing starts, but the message still appears.
        QTest::newRow("pro full") << "seedream-pro" << 10 << 1 << 10 << false << "最多 10 张参考图，超出已忽略";
        QTest::newRow("lite 13 after pro")
            << "seedream-pro" << 13 << 2 << 13 << false << "最多 10 张参考图，超出已忽略";
    }
    void dropTakesTheRoom()
    {
        QFETCH(QString, engine);
        QFETCH(int, before);
        QFETCH(int, dropped);
        QFETCH(int, after);
        QFETCH(bool, started);
        QFETCH(QString, toast);
        fill(engine, before);
        QList<QUrl> urls;
        for (int i = 0; i < dropped; ++i)
            urls << QUrl::fromLocalFile(goodPath);
        // The return value is known at once, but the count is only final after settle().
        QCOMPARE(intake->handleDrop(urls), started);
        settle();
        QCOMPARE(draft->referenceCount(), after);
        QCOMPARE(toastText(), toast);
        QCOMPARE(intake->refsProcessing(), 0);
    }

    // Room is 10 - 9 = 1 and the remote URL, first in the list, uses it up. It is then skipped as
    // no local image, and the good file behind it is already beyond the room. Nothing starts and
    // the count stays at 9.
    void dropSkipsWhatIsNoImageButCountsIt()
    {
        fill("seedream-pro", 9);
        QCOMPARE(intake->handleDrop({ QUrl("https://example.com/a.png"), QUrl::fromLocalFile(goodPath) }), false);
        settle();
        QCOMPARE(draft->referenceCount(), 9);
    }

    void droppedImageIsPreparedForUpload()
    {
        QFile file(widePath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // No URLs here: the picture comes as raw encoded bytes in the second argument, the other
        // form a drop can take.
        QVERIFY(intake->handleDrop({}, file.readAll()));
        settle();
        QCOMPARE(draft->referenceCount(), 1);
        const QImage prepared = QImage::fromData(draft->referenceImages().constFirst().data);
        // The longer side is brought down to 2048: 3000 x 1000 becomes 2048 wide with the
        // proportions kept. The size is checked against the shared helper and the width against
        // the plain number, so a changed helper cannot hide a changed limit.
        QCOMPARE(prepared.size(), NRImageEncoding::scaledSize(QSize(3000, 1000), 2048));
        QCOMPARE(prepared.width(), 2048);
        QCOMPARE(draft->referenceImages().constFirst().mimeType, QStringLiteral("image/jpeg"));
    }

    // Photos of any size become references decoded at the upload size and
    // upright; a decompression bomb fails like any picture that cannot be read.
    void largeAndTurnedPhotos_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("expectedSize"); // invalid: refused
        QTest::addColumn<QPointF>("red"); // where the stored left half must show, relative
        using namespace ImageFixtures;
        // 8000 x 6000 shrinks to 2048 x 1536. The red probe at (0.25, 0.5) reads pixel (512, 768),
        // in the middle of the left half.
        QTest::newRow("48 MP photo") << encode(halves(8000, 6000), "jpeg") << QSize(2048, 1536) << QPointF(0.25, 0.5);
        // Orientation 6 means a quarter turn clockwise for display, so 3000 x 1000 stands upright
        // as 1000 x 3000 and shrinks to 682 x 2048 (682.67 cut down). The stored left half becomes
        // the top, hence the probe at (0.5, 0.25).
        QTest::newRow("turned photo") << jpegWithOrientation(halves(3000, 1000), 6) << QSize(682, 2048)
                                      << QPointF(0.5, 0.25);
        // A default QSize is invalid, which the test reads as "must be refused". The red point is
        // not used in this row.
        QTest::newRow("bomb") << bomb("jpeg", QSize(30000, 30000)) << QSize() << QPointF();
    }
    void largeAndTurnedPhotos()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, expectedSize);
        QFETCH(QPointF, red);
        const QString path
            = dir->filePath(QStringLiteral("photo-%1.jpg").arg(QString::fromLatin1(QTest::currentDataTag())));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Closing flushes the buffered bytes to disk. Without it the intake could read a short
        // file.
        file.close();
        // True even for the bomb: the drop is accepted first, and the refusal comes later as a
        // toast.
        QVERIFY(intake->handleDrop({ QUrl::fromLocalFile(path) }));
        settle();
        QCOMPARE(intake->refsProcessing(), 0);
        if (!expectedSize.isValid()) {
            QCOMPARE(draft->referenceCount(), 0);
            QCOMPARE(toastText(), QStringLiteral("图片处理失败，请换一张试试"));
            QVERIFY(toastIsError());
            return;
        }
        QCOMPARE(toastText(), QString());
        QCOMPARE(draft->referenceCount(), 1);
        QCOMPARE(draft->referenceImages().constFirst().mimeType, QStringLiteral("image/jpeg"));
        const QImage prepared = QImage::fromData(draft->referenceImages().constFirst().data);
        QCOMPARE(prepared.size(), expectedSize);
        const QColor shown = prepared.pixelColor(int(red.x() * prepared.width()), int(red.y() * prepared.height()));
        // JPEG is lossy, so the colour is tested against bounds and not for exact red.
        QVERIFY2(shown.red() > 200 && shown.blue() < 60, qPrintable(shown.name()));
    }

    void unreadableImagesReportEachFailure()
    {
        QVERIFY(intake->handleDrop({ QUrl::fromLocalFile(brokenPath) }));
        settle();
        QCOMPARE(draft->referenceCount(), 0);
        QCOMPARE(toastText(), QStringLiteral("图片处理失败，请换一张试试"));
        QVERIFY(toastIsError());
        QCOMPARE(intake->refsProcessing(), 0);
    }

    // The limit is checked twice, when an image is taken on and again when it is ready. Here 12 of
    // 14 leaves room at first, but on arrival the limit is 10, so the image is discarded without a
    // toast and the 12 existing entries stay.
    void lateImageIsDroppedWhenTheListFilledUp()
    {
        fill("seedream-lite", 12);
        intake->appendReferenceImage(QImage(goodPath));
        // The count rises inside the call itself, before any background work can finish. This also
        // proves that the image was still under way when the engine changes below.
        QCOMPARE(intake->refsProcessing(), 1);
        // The engine changes while the image is prepared: its limit is now 10.
        draft->setModel("seedream-pro");
        settle();
        QCOMPARE(draft->referenceCount(), 12);
        QCOMPARE(toastText(), QString());
    }

    void menuPaste_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("before");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("withImage");
        QTest::addColumn<int>("after");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("error");
        QTest::newRow("files, room") << "seedream-lite" << 0 << QStringList { "good" } << false << 1 << "" << false;
        // A full list gives a different message here than a drop does: it asks to remove something
        // first.
        QTest::newRow("files, full") << "seedream-pro" << 10 << QStringList { "good" } << false << 10
                                     << "最多 10 张参考图，先移除再添加" << true;
        // Room is 1, so one file is taken and the second is reported as ignored.
        QTest::newRow("files beyond the room") << "seedream-pro" << 9 << QStringList { "good", "good" } << false << 10
                                               << "最多 10 张参考图，超出已忽略" << true;
        // Unlike files, bare image data on a full list is turned away without a message.
        QTest::newRow("image data, full") << "seedream-pro" << 10 << QStringList {} << true << 10 << "" << false;
        QTest::newRow("image data") << "seedream-pro" << 0 << QStringList {} << true << 1 << "" << false;
        QTest::newRow("text file, no image")
            << "seedream-lite" << 0 << QStringList { "text" } << false << 0 << "剪贴板中没有图片" << false;
        // A file that is no image does not end the paste: the image data offered beside it is used
        // instead.
        QTest::newRow("text file, image") << "seedream-lite" << 0 << QStringList { "text" } << true << 1 << "" << false;
        QTest::newRow("nothing") << "seedream-lite" << 0 << QStringList {} << false << 0 << "剪贴板中没有图片" << false;
    }
    void menuPaste()
    {
        QFETCH(QString, engine);
        QFETCH(int, before);
        QFETCH(QStringList, files);
        QFETCH(bool, withImage);
        QFETCH(int, after);
        QFETCH(QString, toast);
        QFETCH(bool, error);
        fill(engine, before);
        auto* mime = new QMimeData;
        QList<QUrl> urls;
        for (const QString& f : files)
            urls << QUrl::fromLocalFile(f == "good" ? goodPath : textPath);
        // Formats are set only when the row has them, so that the "nothing" row really offers
        // neither URLs nor an image.
        if (!urls.isEmpty())
            mime->setUrls(urls);
        if (withImage)
            mime->setImageData(QImage(goodPath));
        // The clipboard takes ownership of mime, so the test must not delete it.
        QGuiApplication::clipboard()->setMimeData(mime);
        intake->pasteReferenceImagesFromPasteboard();
        settle();
        QCOMPARE(draft->referenceCount(), after);
        QCOMPARE(toastText(), toast);
        // The error flag has no meaning without a message, so rows with an empty toast skip it.
        if (!toast.isEmpty())
            QCOMPARE(toastIsError(), error);
    }

    void pasteCommandActsAsADrop()
    {
        fill("seedream-pro", 9);
        auto* mime = new QMimeData;
        mime->setUrls({ QUrl::fromLocalFile(goodPath), QUrl::fromLocalFile(goodPath) });
        QGuiApplication::clipboard()->setMimeData(mime);
        QVERIFY(ReferenceIntake::clipboardHasImage());
        // Of two files one fits (9 + 1 = 10). The command still reports true because work was
        // started, and the overflow message is the one a drop shows.
        QVERIFY(intake->pasteCommand());
        settle();
        QCOMPARE(draft->referenceCount(), 10);
        QCOMPARE(toastText(), QStringLiteral("最多 10 张参考图，超出已忽略"));
    }

    // A picture copied in another program reaches the draft decoded and
    // scaled off the main thread: the clipboard is asked for its encoded
    // bytes, never for a decoded image.
    void pastedPictureIsDecodedOffTheMainThread_data()
    {
        QTest::addColumn<bool>("menu");
        QTest::addColumn<QString>("format");
        QTest::newRow("menu paste, PNG") << true << "image/png";
        QTest::newRow("Paste command, PNG") << false << "image/png";
        QTest::newRow("menu paste, JPEG") << true << "image/jpeg";
        QTest::newRow("Paste command, BMP") << false << "image/bmp";
    }
    void pastedPictureIsDecodedOffTheMainThread()
    {
        QFETCH(bool, menu);
        QFETCH(QString, format);
        fill("seedream-pro", 0);
        // mid(6) cuts "image/" off, so "image/png" gives "png" for the encoder. The temporary
        // Latin-1 bytes live until the end of this full expression, which covers the call that
        // reads them.
        const QByteArray encoded = ImageFixtures::encode(
            ImageFixtures::halves(3000, 1200, QImage::Format_RGB32), format.mid(6).toLatin1().constData());
        // The clipboard owns this object too. The pointer stays good for the check below because
        // nothing replaces the clipboard contents in between.
        auto* mime = new ForeignPicture(encoded, format);
        QGuiApplication::clipboard()->setMimeData(mime);
        if (menu)
            intake->pasteReferenceImagesFromPasteboard();
        else
            QVERIFY(intake->pasteCommand());
        settle();
        QCOMPARE(mime->decodesOnMainThread(), 0);
        QCOMPARE(draft->referenceCount(), 1);
        const QImage prepared = QImage::fromData(draft->referenceImages().first().data);
        // 1200 x 2048 / 3000 = 819.2, cut down to 819.
        QCOMPARE(prepared.size(), QSize(2048, 819));
        QCOMPARE(toastText(), QString());
    }

    void pickedBatch_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("before");
        QTest::addColumn<QStringList>("picked");
        QTest::addColumn<int>("after");
        QTest::addColumn<QString>("toast");
        QTest::newRow("all good") << "seedream-lite" << 0 << QStringList { "good", "good" } << 2 << "";
        QTest::newRow("one of three fails")
            << "seedream-lite" << 0 << QStringList { "good", "broken", "good" } << 2 << "1 张图片处理失败，已跳过";
        QTest::newRow("all fail") << "seedream-lite" << 0 << QStringList { "broken", "broken", "broken" } << 0
                                  << "图片处理失败，请换一张试试";
        // The batch is cut to the room first (14 - 11 = 3), and the message names how many were
        // taken.
        QTest::newRow("more than the room") << "seedream-lite" << 11 << QStringList { "good", "good", "good", "good" }
                                            << 14 << "最多 14 张参考图，已取前 3 张";
        QTest::newRow("list full") << "seedream-pro" << 10 << QStringList { "good" } << 10
                                   << "最多 10 张参考图，先移除再添加";
        // The overflow message replaces the failure message in the one toast slot.
        QTest::newRow("failure and overflow")
            << "seedream-pro" << 9 << QStringList { "broken", "good" } << 9 << "最多 10 张参考图，已取前 1 张";
    }
    void pickedBatch()
    {
        QFETCH(QString, engine);
        QFETCH(int, before);
        QFETCH(QStringList, picked);
        QFETCH(int, after);
        QFETCH(QString, toast);
        fill(engine, before);
        QStringList paths;
        for (const QString& p : picked)
            paths << (p == "good" ? goodPath : brokenPath);
        // The task ends only when the whole batch has been handled, so no settle() is needed
        // before the checks.
        awaitTask(intake->loadPickedImages(paths));
        QCOMPARE(draft->referenceCount(), after);
        QCOMPARE(toastText(), toast);
        QCOMPARE(intake->refsProcessing(), 0);
    }

    // Results must land in the order picked, whichever is ready first. The widths 2048 and 40 show
    // which picture is which.
    void pickedBatchKeepsOrder()
    {
        awaitTask(intake->loadPickedImages({ widePath, goodPath }));
        QCOMPARE(draft->referenceCount(), 2);
        QCOMPARE(QImage::fromData(draft->referenceImages().at(0).data).width(), 2048);
        QCOMPARE(QImage::fromData(draft->referenceImages().at(1).data).width(), 40);
    }

    // The list never grows past the engine's limit, even when the engine
    // changes while a batch is being prepared.
    void pickedBatchRechecksTheLimit()
    {
        // Must run before the connection is made, or its own change of the list would use up the
        // single shot. All five pictures fit at this point (9 + 5 = 14). After the first one the
        // list holds 10 and the limit drops to 10, so the other four are left out.
        fill("seedream-lite", 9);
        // The engine changes as soon as the first picture of the batch is in.
        connect(
            draft.get(), &CreateDraft::referenceImagesChanged, this, [this] { draft->setModel("seedream-pro"); },
            Qt::SingleShotConnection);
        awaitTask(intake->loadPickedImages(goods(5)));
        QCOMPARE(draft->referenceCount(), 10);
        QCOMPARE(intake->refsProcessing(), 0);
    }

    void filePanels_data()
    {
        QTest::addColumn<bool>("picker");
        QTest::newRow("open panel") << false;
        QTest::newRow("add tile") << true;
    }
    // Both panel roads ask with the same title and take 2 of 3 files (12 + 2 = 14). They differ in
    // the overflow wording: openImagePanel reports like a drop, pickImages like a picked batch.
    void filePanels()
    {
        QFETCH(bool, picker);
        ScopedFilePanels panels;
        fill("seedream-lite", 12);
        panels.panels.openScript = { goods(3) };
        awaitTask(picker ? intake->pickImages() : intake->openImagePanel());
        // Covers preparation that may still be running after the panel's task has ended.
        settle();
        QCOMPARE(draft->referenceCount(), 14);
        QCOMPARE(panels.panels.requests().size(), 1);
        const auto& request = panels.panels.requests().constFirst();
        QCOMPARE(request.title, QStringLiteral("选择参考图（最多 14 张）"));
        QVERIFY(request.allowMultiple);
        QCOMPARE(toastText(),
            picker ? QStringLiteral("最多 14 张参考图，已取前 2 张") : QStringLiteral("最多 14 张参考图，超出已忽略"));
    }

    // No openScript is set, so the panels hand back no files, which stands for a cancel.
    void cancelledPanelChangesNothing()
    {
        ScopedFilePanels panels;
        awaitTask(intake->openImagePanel());
        awaitTask(intake->pickImages());
        QCOMPARE(draft->referenceCount(), 0);
        QCOMPARE(toastText(), QString());
    }
};

// The Q_OBJECT class lives in a .cpp file, so its moc output has to be included after the class
// definition.
SORVEX_TEST_MAIN(ReferenceIntakeTest)
#include "tst_referenceintake.moc"
