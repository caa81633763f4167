/*
 * Tests saving pictures and videos to a place chosen in a file panel, with the panel's answers
 * scripted and the clock fixed so that suggested names are predictable. The save functions are
 * coroutines that report failure by throwing, so a helper runs them to the end and hands the error
 * back as a value. Later tests call the two low-level writers directly and provoke real file
 * system errors. Throughout, the rule checked is that a failed save leaves the old file untouched
 * and no extra file in the folder, which is why the tests so often compare the folder's full
 * listing.
 */
#include "Await.h"
#include "ImageFixtures.h"
#include "ManualClock.h"
#include "ScriptedFilePanels.h"
#include "TestMain.h"

#include "TestFiles.h"

#include "Core/Media/PhotoSaver.h"
#include "Core/Media/SaveFailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <optional>

namespace {

// The uneven size of 37 × 23 makes swapped or rounded sides show up. With alpha the colour is half
// transparent, which JPEG cannot hold, so saving it needs a real conversion.
QByteArray encoded(const char* format, bool alpha = false)
{
    QImage image(37, 23, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(QColor(200, 40, 90, alpha ? 128 : 255));
    return ImageFixtures::encode(image, format);
}

// A file that cannot be opened reads as empty, so a missing result shows up as a failed comparison
// in the caller.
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

// Gives the error a save ended with, or nothing if it succeeded. Only SaveError is caught; another
// exception passes on and fails the test.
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

    // Only builds a path in the temporary folder; nothing is created there.
    QString target(const QString& name = QStringLiteral("out.jpg")) const { return dir->filePath(name); }
    // Hidden entries are included so that a leftover temporary file with a leading dot is seen
    // too. QDir sorts by name, so the expected lists must be written in that order.
    QStringList entries() const
    {
        return QDir(dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

private Q_SLOTS:
    void init()
    {
        panels = std::make_unique<ScopedFilePanels>();
        clock = std::make_unique<ScopedManualClock>();
        // Local time, because the suggested name is built from it: 14:05:09 becomes 140509.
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
        // Each answer in the script serves one panel, so a test needs as many as the saves it
        // expects to ask.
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
        // Nothing may be left beside the result, such as a temporary file used while writing.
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
        // The signature alone is not enough: these rows look like JPEG at the start but do not
        // decode, and a JPEG would otherwise be kept byte for byte.
        QTest::newRow("jpeg signature alone") << QByteArray("\xFF\xD8\xFF", 3);
        QTest::newRow("jpeg signature then junk") << QByteArray("\xFF\xD8\xFF\xE0junk", 8);
        QTest::newRow("text") << QByteArray("not an image at all");
    }

    void unsupportedImage()
    {
        QFETCH(QByteArray, input);
        // An answer is ready although none should be asked for, so the empty request list below
        // shows that the bytes were refused before the panel stage.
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
        // The old content is longer than the new, so overwriting in place without cutting the file
        // would leave a tail that the comparison finds.
        writeAll(destination, "an older, longer video that is replaced");
        panels->panels.saveScript = { destination };

        awaitTask(PhotoSaver::saveVideo(QUrl::fromLocalFile(source)));
        QCOMPARE(readAll(destination), QByteArray("new video bytes"));
        QCOMPARE(readAll(source), QByteArray("new video bytes"));
        // Source and target only: the export copies, so the downloaded file stays.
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
        // Two ways to end without a place: no value means the panel was closed, an empty string
        // that it was accepted without a location. Both must count as cancelled, not as a file
        // failure.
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
        // The source does not exist, so the copy fails after the target was chosen, when an early
        // removal of the old file would already have lost it.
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

        // One answer for the video and one for the picture, as both are saved onto the same
        // folder.
        panels->panels.saveScript = { folder, folder };
        auto error = saveError(PhotoSaver::saveVideo(QUrl::fromLocalFile(source)));
        QVERIFY(error);
        QCOMPARE(error->kind(), PhotoSaver::SaveError::Kind::FileFailure);
        error = saveError(PhotoSaver::save(encoded("PNG")));
        QVERIFY(error);
        QCOMPARE(error->kind(), PhotoSaver::SaveError::Kind::FileFailure);
        // The folder must not be cleared to make room for the file, so what is inside has to
        // survive both attempts.
        QCOMPARE(readAll(QDir(folder).filePath(QStringLiteral("inside.txt"))), QByteArray("inside"));
        QCOMPARE(entries().size(), 2);
    }

    void failedImageWriteKeepsTheExistingFile()
    {
        const QString destination = target();
        writeAll(destination, "precious");
        // Without write permission no file can be created in the folder, but it can still be
        // listed and its files read.
        QFile::setPermissions(dir->path(), QFile::ReadOwner | QFile::ExeOwner);
        QFile probe(target(QStringLiteral("probe")));
        // Trying it out is the reliable way to learn whether permission bits bind this user. If
        // the file opens they do not, and the test would prove nothing.
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            QFile::setPermissions(dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("this user can write into read-only folders (root)");
        }
        panels->panels.saveScript = { destination };
        const auto error = saveError(PhotoSaver::save(encoded("PNG")));
        // Restored before the checks, because a failed check returns at once and the read-only
        // folder could then not be cleaned up.
        QFile::setPermissions(dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(error);
        QCOMPARE(error->kind(), PhotoSaver::SaveError::Kind::FileFailure);
        QCOMPARE(readAll(destination), QByteArray("precious"));
        QCOMPARE(entries(), QStringList { QStringLiteral("out.jpg") });
    }

    // The reason of a failed save, from real failing writes that fail as
    // root too (CI may run as root, where permission bits stop nothing).
    // Every save writes through these two.
    void failureReasons_data()
    {
        QTest::addColumn<QString>("where"); // below the test's folder, or absolute
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("sizeLimit"); // bytes a file of this process may hold; 0: no limit
        // Zero means a small real JPEG is written instead of filler bytes.
        QTest::addColumn<int>("size"); // of what is written
        const auto row = [](const char* name, const QString& where, const QString& expected, int sizeLimit = 0,
                             int size = 0) { QTest::newRow(name) << where << expected << sizeLimit << size; };
        row("a folder that does not exist", "no/such/folder/out.jpg", SaveFailure::missingFolderText);
        row("a file where the folder should be", "plain-file/out.jpg", SaveFailure::missingFolderText);
        row("a read-only folder", "read-only/out.jpg", SaveFailure::noPermissionText);
        // A system folder takes no files, from root neither (it answers "no such file" to root).
        row("/proc", "/proc/out.jpg", SaveFailure::noPermissionText);
        row("/sys", "/sys/out.jpg", SaveFailure::noPermissionText);
        // The name has 264 characters, more than the 255 bytes that common Linux file systems
        // allow.
        row("a name too long", QString(260, QLatin1Char('n')) + QStringLiteral(".jpg"),
            SaveFailure::nameNotAllowedText);
        // Not a real path: the test swaps this word for a file in the folder named by the
        // environment variable.
        row("a full disk", "full", SaveFailure::diskFullText);
        row("a folder in the file's place", "a-folder", SaveFailure::folderAtNameText);
        row("a read-only folder in the file's place", "read-only", SaveFailure::folderAtNameText);
        // In a folder that takes files: the file refuses, not the folder.
        row("a read-only file", "read-only.jpg", SaveFailure::readOnlyFileText);
        // The program's own limit, which stops root too, is told as a disk's
        // (FAT32: 4 GiB) is: words that blame neither, and send to no other disk.
        const QString tooLarge = QStringLiteral("文件大小超出了所选磁盘或系统对单个文件的限制，无法保存");
        // The two sizes fail at different places: 8000 bytes fit into Qt's buffer and meet the
        // limit only when it is flushed, while 100000 do not fit and meet it during a write.
        row("a file-size limit, met at the last flush", "out.jpg", tooLarge, 1024, 8000);
        row("a file-size limit, met while writing", "out.jpg", tooLarge, 1024, 100000);
    }
    void failureReasons()
    {
        QFETCH(QString, where);
        QFETCH(QString, expected);
        QFETCH(int, sizeLimit);
        QFETCH(int, size);
        QString path = QDir::isAbsolutePath(where) ? where : target(where);
        // Every obstacle is created for every row, whether used or not, so the listing expected at
        // the end is the same for all rows.
        putFile(target(QStringLiteral("plain-file")), "plain");
        QVERIFY(QDir().mkdir(target(QStringLiteral("a-folder"))));
        const QString readOnly = target(QStringLiteral("read-only"));
        QVERIFY(QDir().mkdir(readOnly));
        QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner);
        // A guard and not a plain call at the end, because skips and failed checks leave the
        // function early and the temporary folder must still be removable.
        const auto writable = qScopeGuard(
            [&readOnly] { QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); });
        const QString readOnlyFile = target(QStringLiteral("read-only.jpg"));
        putFile(readOnlyFile, "precious");
        QFile::setPermissions(readOnlyFile, QFile::ReadOwner);
        // The slash matters: it picks the row that writes inside the folder. The row that names
        // the folder itself fails for root as well and must still run.
        if (where.startsWith(QLatin1String("read-only/")) && runningAsRoot())
            QSKIP("root writes into a read-only folder: /proc and /sys show this reason there");
        if (where == QLatin1String("read-only.jpg") && runningAsRoot())
            QSKIP("root replaces a read-only file");
        if (where.startsWith(QLatin1Char('/')) && !QFileInfo(QFileInfo(where).path()).isDir())
            QSKIP("this system has no such folder");
        if (where == QLatin1String("full")) {
            // A full file system cannot be made here without mounting one:
            // SORVEX_TEST_FULL_FOLDER names a folder on one (a small full tmpfs).
            const QString full = qEnvironmentVariable("SORVEX_TEST_FULL_FOLDER");
            if (full.isEmpty())
                QSKIP("no full file system: set SORVEX_TEST_FULL_FOLDER to a folder on one");
            path = QDir(full).filePath(QStringLiteral("out.jpg"));
        }
        const QByteArray bytes = size > 0 ? QByteArray(size, 'j') : encoded("JPEG");
        const QString source = target(QStringLiteral("source.jpg"));
        // Written before a size limit is set, since the limit holds for the whole process and
        // would cut the source too.
        putFile(source, bytes);
        // Each row runs twice, once through writeFile and once through copyFile, and both must
        // give the same reason.
        for (const bool copying : { false, true }) {
            try {
                // Declared inside the try block so that it is destroyed when the exception leaves
                // it, before the checks in the handler run.
                std::optional<FileSizeLimit> limit;
                if (sizeLimit > 0)
                    limit.emplace(sizeLimit);
                copying ? PhotoSaver::copyFile(source, path) : PhotoSaver::writeFile(path, bytes);
                // Reached only if nothing was thrown, which means the write succeeded where it had
                // to fail.
                QFAIL(qPrintable(QStringLiteral("written: ") + path));
            } catch (const PhotoSaver::SaveError& error) {
                QCOMPARE(error.kind(), PhotoSaver::SaveError::Kind::FileFailure);
                // The general text is followed by the system's own.
                if (expected.endsWith(QStringLiteral("：")))
                    QVERIFY2(error.description().startsWith(expected) && error.description().size() > expected.size(),
                        qPrintable(error.description()));
                else
                    QCOMPARE(error.description(), expected);
            }
        }
        // A target outside the test's folder is checked by itself; one inside it is covered by the
        // listing below.
        if (QFileInfo(path).absolutePath() != dir->path())
            QVERIFY(!QFile::exists(path));
        // What stood at the name stays as it was, and no stray file is left.
        QCOMPARE(fileBytes(readOnlyFile), QByteArray("precious"));
        // Neither out.jpg nor a temporary file may appear here, even after the attempts that were
        // cut off while writing.
        QCOMPARE(entries(), (QStringList { "a-folder", "plain-file", "read-only", "read-only.jpg", "source.jpg" }));
    }

    // A write cut short at the disk fails and leaves the file as it was,
    // though Qt's buffer took every byte: what is smaller than that buffer
    // reaches the disk only at the last flush, which Qt's commit ignores.
    void aCutWriteKeepsTheOldFile()
    {
        const QString path = target(QStringLiteral("kept.jpg"));
        const QByteArray bytes(8000, 'x');
        const QString source = target(QStringLiteral("source.jpg"));
        putFile(source, bytes);
        for (const bool copying : { false, true }) {
            // Put back for each pass, so the copy is tested against an intact old file even if the
            // write before it damaged it.
            putFile(path, "precious");
            // Only a file failure turns this false. A save that throws nothing, or throws another
            // kind of error, leaves it true and fails the check below.
            bool written = true;
            {
                // The inner block ends the limit before the checks and before the next pass writes
                // its files.
                const FileSizeLimit limit(1024);
                try {
                    copying ? PhotoSaver::copyFile(source, path) : PhotoSaver::writeFile(path, bytes);
                } catch (const PhotoSaver::SaveError& error) {
                    written = error.kind() != PhotoSaver::SaveError::Kind::FileFailure;
                }
            }
            QVERIFY2(!written, copying ? "copy" : "write");
            QCOMPARE(readAll(path), QByteArray("precious"));
            QCOMPARE(QDir(dir->path()).entryList(QDir::Files),
                (QStringList { QStringLiteral("kept.jpg"), QStringLiteral("source.jpg") }));
        }
    }

    void missingFolderFails()
    {
        // The same case as in the table of reasons, but through the whole path with the panel: the
        // JPEG is accepted, the place is chosen, and only the write fails.
        panels->panels.saveScript = { target(QStringLiteral("no/such/folder/out.jpg")) };
        const auto error = saveError(PhotoSaver::save(encoded("JPEG")));
        QVERIFY(error);
        QCOMPARE(error->kind(), PhotoSaver::SaveError::Kind::FileFailure);
        // The missing folders are not created on the way, not even the first of them.
        QVERIFY(entries().isEmpty());
    }
};

SORVEX_TEST_MAIN(PhotoSaverTest)
#include "tst_photosaver.moc"
