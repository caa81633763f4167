#include "TestFiles.h"
#include "TestMain.h"

#include "Core/Media/ExportFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

QSet<QString> entries(const QString& folder)
{
    const QStringList names
        = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return QSet<QString>(names.cbegin(), names.cend());
}

void ageBy(const QString& path, int days)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-days), QFileDevice::FileModificationTime));
}

} // namespace

// The private folders that exports wait in, and the sweep at start that
// takes what an ended run left there.
class ExportFolderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        ::umask(022);
        const QFileInfo root(ExportFolder::root());
        if (root.isSymLink())
            QFile::remove(root.filePath());
        QDir(root.filePath()).removeRecursively();
    }

    // A folder and its lock are the user's alone, and go with the object.
    void folderIsPrivateAndGoes()
    {
        QString path;
        {
            const ExportFolder folder;
            QVERIFY(folder.isValid());
            path = folder.path();
            QVERIFY(path.startsWith(ExportFolder::root() + QStringLiteral("/save-")));
            putFile(folder.filePath(QStringLiteral("a.pdf")), "pdf");
            QCOMPARE(fileMode(ExportFolder::root()), 0700);
            QCOMPARE(fileMode(path), 0700);
            QCOMPARE(fileMode(path + QStringLiteral(".lock")), 0600);
            // Two exports never share a folder.
            const ExportFolder other;
            QVERIFY(other.isValid() && other.path() != path);
        }
        QCOMPARE(entries(ExportFolder::root()), QSet<QString>());
    }

    // The sweep takes the save folders and locks no running export holds,
    // and nothing else: not what is not the program's, not what a link
    // points to. A live export keeps its lock however old it is.
    void sweepTakesOnlyLeftSaveFolders()
    {
        const QString root = ExportFolder::root();
        const ExportFolder held;
        QVERIFY(held.isValid());
        putFile(held.filePath(QStringLiteral("tolven-held.mp4")), "held");
        ageBy(held.path() + QStringLiteral(".lock"), 2);
        const QString heldName = QFileInfo(held.path()).fileName();

        QVERIFY(QDir().mkpath(root + QStringLiteral("/save-old")));
        putFile(root + QStringLiteral("/save-old/tolven-old.mp4"), "an old video");
        QVERIFY(QDir().mkpath(root + QStringLiteral("/save-empty")));
        // Locks cut off as they were made, a day ago: with and without their folder.
        QVERIFY(QDir().mkpath(root + QStringLiteral("/save-cut")));
        for (const QString& name : { QStringLiteral("save-cut.lock"), QStringLiteral("save-gone.lock") }) {
            putFile(root + u'/' + name, "");
            ageBy(root + u'/' + name, 2);
        }
        // Not the program's: left alone.
        putFile(root + QStringLiteral("/stray.part"), "part");
        QVERIFY(QDir().mkpath(root + QStringLiteral("/notes")));
        const QTemporaryDir elsewhere;
        putFile(elsewhere.filePath(QStringLiteral("keep.mp4")), "kept");
        QVERIFY(QFile::link(elsewhere.path(), root + QStringLiteral("/save-link")));
        // Inside a left folder, a link goes without what it points to.
        QVERIFY(QFile::link(elsewhere.path(), root + QStringLiteral("/save-old/inner")));

        ExportFolder::sweepLeftovers();
        QCOMPARE(entries(root),
            (QSet<QString> { heldName, heldName + QStringLiteral(".lock"), QStringLiteral("stray.part"),
                QStringLiteral("notes"), QStringLiteral("save-link") }));
        QCOMPARE(fileBytes(held.filePath(QStringLiteral("tolven-held.mp4"))), QByteArray("held"));
        QCOMPARE(entries(elsewhere.path()), QSet<QString> { QStringLiteral("keep.mp4") });
    }

    // The program's folder replaced by a link: the sweep follows it nowhere,
    // and no export is made through it.
    void linkedRootIsNotFollowed()
    {
        const QTemporaryDir elsewhere;
        putFile(elsewhere.filePath(QStringLiteral("keep.mp4")), "kept");
        QVERIFY(QDir().mkpath(elsewhere.filePath(QStringLiteral("save-old"))));
        QVERIFY(QDir().mkpath(QFileInfo(ExportFolder::root()).absolutePath()));
        QVERIFY(QFile::link(elsewhere.path(), ExportFolder::root()));

        ExportFolder::sweepLeftovers();
        QCOMPARE(entries(elsewhere.path()), (QSet<QString> { QStringLiteral("keep.mp4"), QStringLiteral("save-old") }));
        const ExportFolder folder;
        QVERIFY(!folder.isValid());
        QCOMPARE(entries(elsewhere.path()), (QSet<QString> { QStringLiteral("keep.mp4"), QStringLiteral("save-old") }));
    }
};

SORVEX_TEST_MAIN(ExportFolderTest)
#include "tst_exportfolder.moc"
