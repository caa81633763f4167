#include "Await.h"
#include "ImageFixtures.h"
#include "ManualClock.h"
#include "ScriptedFilePanels.h"
#include "TestMain.h"

#include "Core/Media/PhotoSaver.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace {

QByteArray encoded(const char* format, bool alpha = false)
{
    QImage image(37, 23, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(QColor(200, 40, 90, alpha ? 128 : 255));
    return ImageFixtures::encode(image, format);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

std::optional<PhotoSaver::SaveError> saveError(QCoro::Task<> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const PhotoSaver::SaveError& e) {
        return e;
    }
    return std::nullopt;
}

} // namespace

class PhotoSaverTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScopedFilePanels> panels;
    std::unique_ptr<ScopedManualClock> clock;
    std::unique_ptr<QTemporaryDir> dir;

    QString target(const QString& name = QStringLiteral("out.jpg")) const { return dir->filePath(name); }
    QStringList entries() const
    {
        return QDir(dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

private Q_SLOTS:
    void init()
    {
        panels = std::make_unique<ScopedFilePanels>();
        clock = std::make_unique<ScopedManualClock>();
        clock->clock.setNow(QDateTime(QDate(2025, 3, 9), QTime(14, 5, 9), Qt::LocalTime));
        dir = std::make_unique<QTemporaryDir>();
    }

    void cleanup()
    {
        panels.reset();
        clock.reset();
        dir.reset();
    }

    void imageExport_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<bool>("keptAsIs");
        // Bytes after the end marker survive only if nothing re-encodes them.
        QTest::newRow("jpeg saved byte for byte") << encoded("JPEG") + QByteArray("trailer") << true;
        QTest::newRow("png re-encoded") << encoded("PNG") << false;
        QTest::newRow("png with alpha re-encoded") << encoded("PNG", true) << false;
    }

    void imageExport()
    {
        QFETCH(QByteArray, input);
        QFETCH(bool, keptAsIs);
        panels->panels.saveScript = { target() };
        awaitTask(PhotoSaver::save(input));

        const QByteArray written = readAll(target());
        QVERIFY(PhotoSaver::isJPEG(written));
        if (keptAsIs) {
            QCOMPARE(written, input);
        } else {
            const QImage image = QImage::fromData(written, "JPEG");
            QCOMPARE(image.size(), QSize(37, 23));
        }
        QCOMPARE(entries(), QStringList { QStringLiteral("out.jpg") });

        QCOMPARE(panels->panels.requests().size(), 1);
        const auto& request = panels->panels.requests().first();
        QCOMPARE(request.title, QStringLiteral("保存生成的图片"));
        QCOMPARE(request.suggestedName, QStringLiteral("norrik-20250309-140509.jpg"));
        QCOMPARE(request.nameFilters.size(), 1);
        QVERIFY(request.nameFilters.first().contains(QLatin1String("*.jpg")));
    }

    void unsupportedImage_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("jpeg signature alone") << QByteArray("\xFF\xD8\xFF", 3);
        QTest::newRow("jpeg signature then junk") << QByteArray("\xFF\xD8\xFF\xE0junk", 8);
        QTest::newRow("text") << QByteArray("not an image at all");
    }

    void unsupportedImage()
    {
        QFETCH(QByteArray, input);
        panels->panels.saveScript = { target() };
        const auto error = saveError(PhotoSaver::save(input));
        QVERIFY(error);
        QCOMPARE(error->kind(), PhotoSaver::SaveError::Kind::UnsupportedImage);
        QCOMPARE(error->description(), QStringLiteral("图片格式无法识别，保存失败"));
        QVERIFY(panels->panels.requests().isEmpty()); // no panel for bytes that are no image
        QVERIFY(entries().isEmpty());
    }

    void videoExportReplacesTheTarget()
    {
        const QString source = target(QStringLiteral("download.mp4"));
        writeAll(source, "new video bytes");
        const QString destination = target(QStringLiteral("kept.mp4"));
        writeAll(destination, "an older, longer video that is replaced");
        panels->panels.saveScript = { destination };

        awaitTask(PhotoSaver::saveVideo(QUrl::fromLocalFile(source)));
        QCOMPARE(readAll(destination), QByteArray("new video bytes"));
        QCOMPARE(readAll(source), QByteArray("new video bytes"));
        QCOMPARE(entries().size(), 2);

        const auto& request = panels->panels.requests().first();
        QCOMPARE(request.title, QStringLiteral("保存生成的视频"));
        // Exported in the same second as an image would be: same name, other extension.
        QCOMPARE(request.suggestedName, QStringLiteral("norrik-20250309-140509.mp4"));
        QVERIFY(request.nameFilters.first().contains(QLatin1String("*.mp4")));
    }

    void cancelledPanel_data()
    {
        QTest::addColumn<bool>("video");
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::newRow("image, closed") << false << std::optional<QString>();
        QTest::newRow("image, no location") << false << std::optional<QString>(QString());
        QTest::newRow("video, closed") << true << std::optional<QString>();
        QTest::newRow("video, no location") << true << std::optional<QString>(QString());
    }

    void cancelledPanel()
    {
        QFETCH(bool, video);
        QFETCH(std::optional<QString>, answer);
        const QString source = target(QStringLiteral("download.mp4"));
        if (video)
            writeAll(source, "video");
        panels->panels.saveScript = { answer };
        const auto error
            = saveError(video ? PhotoSaver::saveVideo(QUrl::fromLocalFile(source)) : PhotoSaver::save(encoded("PNG")));
        QVERIFY(error);
        QCOMPARE(error->kind(), PhotoSaver::SaveError::Kind::Cancelled);
        QCOMPARE(error->description(), QStringLiteral("已取消保存"));
        QCOMPARE(entries(), video ? QStringList { QStringLiteral("download.mp4") } : QStringList {});
    }

    // A failed export leaves what was at the target as it was, and no stray file.
    void failedVideoKeepsTheExistingFile()
    {
        const QString destination = target(QStringLiteral("kept.mp4"));
        writeAll(destination, "precious");
        panels->panels.saveScript = { destination };
        const auto error = saveError(PhotoSaver::saveVideo(QUrl::fromLocalFile(target(QStringLiteral("gone.mp4")))));
        QVERIFY(error);
        QCOMPARE(error->kind(), PhotoSaver::SaveError::Kind::FileFailure);
        QVERIFY(!error->description().isEmpty());
        QCOMPARE(readAll(destination), QByteArray("precious"));
        QCOMPARE(entries(), QStringList { QStringLiteral("kept.mp4") });
    }

    void failedExportOntoAFolderKeepsIt()
    {
        const QString folder = target(QStringLiteral("folder.mp4"));
        QVERIFY(QDir().mkdir(folder));
        writeAll(QDir(folder).filePath(QStringLiteral("inside.txt")), "inside");
        const QString source = target(QStringLiteral("download.mp4"));
        writeAll(source, "video");

        panels->panels.saveScript = { folder, folder };
        auto error = saveError(PhotoSaver::saveVideo(QUrl::fromLocalFile(source)));
        QVERIFY(error);
        QCOMPARE(error->kind(), PhotoSaver::SaveError::Kind::FileFailure);
        error = saveError(PhotoSaver::save(encoded("PNG")));
        QVERIFY(error);
        QCOMPARE(error->kind(), PhotoSaver::SaveError::Kind::FileFailure);
        QCOMPARE(readAll(QDir(folder).filePath(QStringLiteral("inside.txt"))), QByteArray("inside"));
        QCOMPARE(entries().size(), 2);
    }

    void failedImageWriteKeepsTheExistingFile()
    {
        const QString destination = target();
        writeAll(destination, "precious");
        QFile::setPermissions(dir->path(), QFile::ReadOwner | QFile::ExeOwner);
        QFile probe(target(QStringLiteral("probe")));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            QFile::setPermissions(dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("this user can write into read-only folders (root)");
        }
        panels->panels.saveScript = { destination };
        const auto error = saveError(PhotoSaver::save(encoded("PNG")));
        QFile::setPermissions(dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(error);
        QCOMPARE(error->kind(), PhotoSaver::SaveError::Kind::FileFailure);
        QCOMPARE(readAll(destination), QByteArray("precious"));
        QCOMPARE(entries(), QStringList { QStringLiteral("out.jpg") });
    }

    void missingFolderFails()
    {
        panels->panels.saveScript = { target(QStringLiteral("no/such/folder/out.jpg")) };
        const auto error = saveError(PhotoSaver::save(encoded("JPEG")));
        QVERIFY(error);
        QCOMPARE(error->kind(), PhotoSaver::SaveError::Kind::FileFailure);
        QVERIFY(entries().isEmpty());
    }
};

SORVEX_TEST_MAIN(PhotoSaverTest)
#include "tst_photosaver.moc"
