#include "ManualClock.h"
#include "TestFiles.h"
#include "TestMain.h"

#include "Core/Design/ToastCenter.h"
#include "Core/Platform/Preferences.h"
#include "Shared/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QPoint>
#include <QRect>
#include <QSettings>
#include <QSize>
#include <QTemporaryDir>

#include <optional>

namespace {
QString toast()
{
    return ToastCenter::shared().text();
}

/// Every key of the settings file at `path` with its value, as Qt reads them.
QVariantMap everyValue(const QString& path)
{
    QSettings settings(path, QSettings::IniFormat);
    QVariantMap values;
    const QStringList keys = settings.allKeys();
    for (const QString& key : keys)
        values.insert(key, settings.value(key));
    return values;
}

// Some editors begin a file with one.
const QByteArray mark("\xEF\xBB\xBF");
} // namespace

// The program's own files: readable by the user only, every write checked,
// nothing that does not read is written over.
class KeptFilesTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScopedManualClock> clock;
    QTemporaryDir dir;

private Q_SLOTS:
    void init()
    {
        clock = std::make_unique<ScopedManualClock>();
        clock->clock.setNow(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::LocalTime));
        ToastCenter::shared().dismiss();
        // Written as most systems would with the usual mask: open to others.
        ::umask(022);
    }

    void cleanup()
    {
        ToastCenter::shared().dismiss();
        clock.reset();
    }

    void foldersAndFilesArePrivate()
    {
        const QString base = dir.filePath(QStringLiteral("private"));
        QVERIFY(QDir().mkpath(base + QStringLiteral("/open")));
        QVERIFY(QFile::setPermissions(base + QStringLiteral("/open"),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                | QFile::ReadOther | QFile::ExeOther));
        // Every folder made on the way, and an existing one, end 0700.
        QVERIFY(PrivateFiles::makeFolder(base + QStringLiteral("/new/deeper")));
        QCOMPARE(fileMode(base + QStringLiteral("/new")), 0700);
        QCOMPARE(fileMode(base + QStringLiteral("/new/deeper")), 0700);
        QVERIFY(PrivateFiles::makeFolder(base + QStringLiteral("/open")));
        QCOMPARE(fileMode(base + QStringLiteral("/open")), 0700);

        // A new file, and one that was open to others before, end 0600.
        const QString fresh = base + QStringLiteral("/made/here.json");
        QVERIFY(PrivateFiles::write(fresh, "[1]"));
        QCOMPARE(fileBytes(fresh), QByteArray("[1]"));
        QCOMPARE(fileMode(fresh), 0600);
        QCOMPARE(fileMode(base + QStringLiteral("/made")), 0700);
        const QString old = base + QStringLiteral("/open/old.json");
        putFile(old, "old");
        QCOMPARE(fileMode(old), 0644);
        QVERIFY(PrivateFiles::write(old, "new"));
        QCOMPARE(fileBytes(old), QByteArray("new"));
        QCOMPARE(fileMode(old), 0600);

        // A folder in the file's place: nothing written, and said so.
        QVERIFY(QDir().mkpath(base + QStringLiteral("/taken.json")));
        QVERIFY(!PrivateFiles::write(base + QStringLiteral("/taken.json"), "x"));
    }

    // A write cut short at the disk (full; here a file size limit, which stops
    // root too) fails and keeps the old file whole, though Qt's buffer took
    // all of it and its commit ignores the failure of the last flush.
    void aCutWriteKeepsTheOldFile()
    {
        const QString path = dir.filePath(QStringLiteral("kept/conversations.json"));
        QVERIFY(PrivateFiles::write(path, "old"));
        bool written = true;
        {
            const FileSizeLimit limit(1024);
            written = PrivateFiles::write(path, QByteArray(8000, 'x'));
        }
        QVERIFY(!written);
        QCOMPARE(fileBytes(path), QByteArray("old"));
        QCOMPARE(QDir(dir.filePath(QStringLiteral("kept"))).entryList(QDir::Files),
            QStringList { QStringLiteral("conversations.json") });
    }

    void preferencesArePrivate()
    {
        const QString folder = dir.filePath(QStringLiteral("config/Sorvex"));
        const QString path = folder + QStringLiteral("/Sorvex.conf");
        Preferences prefs(path);
        prefs.setValue(QStringLiteral("nr.appearance"), QStringLiteral("dark"));
        QCOMPARE(fileMode(folder), 0700);
        QCOMPARE(fileMode(path), 0600);
        QCOMPARE(prefs.dataFolder(), folder);
        QCOMPARE(toast(), QString());
    }

    // Each copy of unreadable bytes is a file of its own, never replaced,
    // also when two are made in the same second.
    void keptCopiesAreNeverReplaced()
    {
        const QString path = dir.filePath(QStringLiteral("copies/sessions.json"));
        const QDateTime when = clock->clock.now();
        const QString first = PrivateFiles::keepCopy(path, "first", when);
        const QString second = PrivateFiles::keepCopy(path, "second", when);
        QCOMPARE(first, dir.filePath(QStringLiteral("copies/sessions-unreadable-20260102-030405.json")));
        QCOMPARE(second, dir.filePath(QStringLiteral("copies/sessions-unreadable-20260102-030405-2.json")));
        QCOMPARE(fileBytes(first), QByteArray("first"));
        QCOMPARE(fileBytes(second), QByteArray("second"));
        QCOMPARE(fileMode(first), 0600);
    }

    // A change that does not reach the disk is not shown as kept: the user
    // is told once, with the file's path. A byte-order mark at the start of
    // the file changes nothing in that, also once a write took it away.
    void failedWritesAreToldOnce_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QByteArray>("found"); // in the file before the start; empty: no file
        QTest::addColumn<bool>("writtenFirst"); // a change was written before the obstacle came
        const QByteArray settings("[General]\nnr.appearance=light\nnr.copilot.memory=false\n");
        QTest::newRow("a folder in the file's place") << "folder" << QByteArray() << false;
        QTest::newRow("a folder without write permission") << "read-only folder" << settings << false;
        QTest::newRow("a read-only file") << "read-only file" << settings << false;
        QTest::newRow("a read-only file with a byte-order mark") << "read-only file" << mark + settings << false;
        // Stops root too.
        QTest::newRow("a file-size limit") << "size limit" << settings << false;
        QTest::newRow("a file-size limit, a byte-order mark") << "size limit" << mark + settings << false;
        QTest::newRow("a file-size limit after a write, a byte-order mark") << "size limit" << mark + settings << true;
    }
    void failedWritesAreToldOnce()
    {
        QFETCH(QString, obstacle);
        QFETCH(QByteArray, found);
        QFETCH(bool, writtenFirst);
        if (obstacle.startsWith(QLatin1String("read-only")) && runningAsRoot())
            QSKIP("root writes whatever the permission bits say");
        const QTemporaryDir rowDir;
        const QString folder = rowDir.filePath(QStringLiteral("blocked"));
        const QString path = folder + QStringLiteral("/Sorvex.conf");
        QVERIFY(QDir().mkpath(folder));
        if (obstacle == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path));
        if (!found.isEmpty())
            putFile(path, found);
        {
            Preferences prefs(path);
            QCOMPARE(toast(), QString());
            if (writtenFirst) {
                prefs.setValue(QStringLiteral("nr.first"), QStringLiteral("1"));
                QCOMPARE(toast(), QString());
            }
            const QByteArray before = fileBytes(path);
            std::optional<FileSizeLimit> limit;
            if (obstacle == QLatin1String("size limit"))
                limit.emplace(0);
            else if (obstacle == QLatin1String("read-only file"))
                QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
            else if (obstacle == QLatin1String("read-only folder"))
                QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
            prefs.setValue(QStringLiteral("nr.enterToSend"), false);
            QCOMPARE(toast(), Preferences::problemText(Preferences::Problem::Unsaved, path));
            QVERIFY(ToastCenter::shared().isError());
            ToastCenter::shared().dismiss();
            prefs.setValue(QStringLiteral("nr.appearance"), QStringLiteral("dark"));
            prefs.remove(QStringLiteral("nr.copilot.memory"));
            QCOMPARE(toast(), QString());
            QCOMPARE(fileBytes(path), before);
        }
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // A settings file that does not read is copied aside before anything is
    // written over it; what did read stays, and the user learns where the
    // original is, and of no failure: the change is written. QSettings finds
    // some damage only when it reads the part of the file that holds it.
    void unreadableSettingsAreKeptAside_data()
    {
        QTest::addColumn<QByteArray>("garbage");
        QTest::addColumn<bool>("whileOpen"); // damaged by something else after the start
        QTest::newRow("a broken section header")
            << QByteArray("[General]\nnr.appearance=dark\n\x01\x02garbage\n[broken\nzzz\xff\xfe\n") << false;
        QTest::newRow("a line without \"=\"")
            << QByteArray("[General]\nnr.appearance=dark\nnr.enterToSend\nnr.other=1\n") << false;
        QTest::newRow("a line without \"=\", written while open")
            << QByteArray("[General]\nnr.appearance=dark\nnr.enterToSend\nnr.other=1\n") << true;
        // Qt reads a quoted value that never closes without a word, and takes
        // every line after it into that value.
        QTest::newRow("a quote that never closes")
            << QByteArray("[General]\nnr.other=1\nnr.appearance=dark\nnr.notify.social=\"broken\n"
                          "nr.enterToSend=true\nnr.copilot.voice=1\nnr.last=x\n")
            << false;
        QTest::newRow("a quote that never closes, written while open") << QByteArray(
            "[General]\nnr.other=1\nnr.appearance=dark\nnr.notify.social=\"broken\n"
            "nr.enterToSend=true\nnr.copilot.voice=1\nnr.last=x\n") << true;
        // ... or that closes in a later line, which Qt takes in too.
        QTest::newRow("two quotes left open")
            << QByteArray("nr.appearance=dark\nnr.notify.social=\"a\nnr.enterToSend=\"b\nnr.last=x\n") << false;
        QTest::newRow("a quote left open in a key")
            << QByteArray("nr.appearance=dark\nnr.\"social=1\nnr.enterToSend=true\nnr.last=\"x\"\n") << false;
        QTest::newRow("a quote left open in a section name")
            << QByteArray("nr.appearance=dark\n[Sec\"tion]\nnr.enterToSend=true\nnr.last=x\n") << false;
        QTest::newRow("a quote left open, CRLF line ends")
            << QByteArray("nr.appearance=dark\r\nnr.notify.social=\"broken\r\nnr.enterToSend=true\r\n") << false;
        // A byte-order mark hides no damage after it.
        QTest::newRow("a byte-order mark and a line without \"=\"")
            << mark + "[General]\nnr.appearance=dark\nnr.enterToSend\nnr.other=1\n"
            << false;
        QTest::newRow("a byte-order mark and a quote that never closes")
            << mark + "[General]\nnr.other=1\nnr.appearance=dark\nnr.notify.social=\"broken\nnr.enterToSend=true\n"
            << false;
        // Qt takes the marked header for a line without "=", and its keys into the section before.
        QTest::newRow("a byte-order mark inside, before a section") << QByteArray("nr.appearance=dark\n") + mark
                + "[Sec]\nnr.other=1\n" << false;
        // Qt keeps the space after the mark in the key's name: "nr.other" would be lost.
        QTest::newRow("a byte-order mark before an indented key") << mark + " nr.other=1\nnr.appearance=dark\n"
                                                                  << false;
    }
    void unreadableSettingsAreKeptAside()
    {
        QFETCH(QByteArray, garbage);
        QFETCH(bool, whileOpen);
        const QTemporaryDir rowDir;
        const QString folder = rowDir.filePath(QStringLiteral("garbled"));
        const QString path = folder + QStringLiteral("/Sorvex.conf");
        QVERIFY(QDir().mkpath(folder));
        const QString kept = folder + QStringLiteral("/Sorvex-unreadable-20260102-030405.conf");
        {
            std::unique_ptr<Preferences> prefs;
            if (whileOpen) {
                prefs = std::make_unique<Preferences>(path);
                prefs->setValue(QStringLiteral("nr.first"), QStringLiteral("1"));
                QVERIFY(!QFile::exists(kept));
                putFile(path, garbage);
            } else {
                putFile(path, garbage);
                prefs = std::make_unique<Preferences>(path);
                QCOMPARE(toast(), Preferences::problemText(Preferences::Problem::UnreadableSettings, kept));
                QCOMPARE(prefs->stringValue(QStringLiteral("nr.appearance")), QStringLiteral("dark"));
                ToastCenter::shared().dismiss();
            }
            // A change of the appearance.
            prefs->setValue(QStringLiteral("nr.appearance"), QStringLiteral("light"));
            QCOMPARE(fileBytes(kept), garbage);
            QCOMPARE(fileMode(kept), 0600);
            const QString told = whileOpen ? Preferences::problemText(Preferences::Problem::UnreadableSettings, kept)
                                           : QString(); // the file writes again, and was told of already
            QCOMPARE(toast(), told);
            ToastCenter::shared().dismiss();
            prefs->setValue(QStringLiteral("nr.enterToSend"), false);
            QCOMPARE(toast(), QString());
        }
        // Read cleanly from now on: no second copy.
        clock->clock.advance(5000);
        Preferences again(path);
        QCOMPARE(again.stringValue(QStringLiteral("nr.appearance")), QStringLiteral("light"));
        QCOMPARE(again.boolValue(QStringLiteral("nr.enterToSend"), true), false);
        if (garbage.contains("nr.other=1"))
            QCOMPARE(again.stringValue(QStringLiteral("nr.other")), QStringLiteral("1"));
        QCOMPARE(toast(), QString());
        // The rewrite at start was that run's first write: the file as found
        // is also its previous one. Damaged later, the run had written before.
        QStringList files { "Sorvex-unreadable-20260102-030405.conf", "Sorvex.conf" };
        if (!whileOpen) {
            files.prepend(QStringLiteral("Sorvex-previous.conf"));
            QCOMPARE(fileBytes(again.previousFileName()), garbage);
        }
        QCOMPARE(QDir(folder).entryList(QDir::Files), files);
        QCOMPARE(fileBytes(kept), garbage);
    }

    // A file that Qt reads whole is never called damaged: every form Qt
    // writes (written here by QSettings itself), and what a user may write
    // by hand. Nothing is set aside, nothing is said, nothing changes.
    void healthySettingsRaiseNoAlarm_data()
    {
        QTest::addColumn<QVariantMap>("written"); // by QSettings; empty: `found` as it is
        QTest::addColumn<QByteArray>("found");
        // clang-format off
        QTest::newRow("Qt: text with every special character") << QVariantMap {
            { "nr.text", QStringLiteral("line1\nkey=2\r\n\"q\" ;semi, comma = eq \\ back \t tab [s] 中文\"") },
            { "nr.open", QStringLiteral("\"") }, { "nr.spaced", QStringLiteral("  spaced  ") },
            { "nr.comment", QStringLiteral("; not=a comment") }, { "nr.path", QStringLiteral("C:\\dir\\") } }
            << QByteArray();
        QTest::newRow("Qt: lists and bytes") << QVariantMap {
            { "nr.list", QStringList { "a", "b, c", "\"d", "", "e=f\ng=h" } },
            { "nr.bytes", QByteArray("\0\x01\"\n;=\\\r", 8) }, { "nr.one", QStringList { "\"" } } }
            << QByteArray();
        QTest::newRow("Qt: keys and sections of every kind") << QVariantMap {
            { "q\"uote=key;", 1 }, { "grp/key with space", 2 }, { "General/x", 3 }, { "General", 4 },
            { "中文/键", QStringLiteral("值") }, { "a\\b", 5 }, { "[s]", 6 }, { "%41", 7 } }
            << QByteArray();
        QTest::newRow("Qt: other types") << QVariantMap {
            { "nr.int", 42 }, { "nr.bool", true }, { "nr.double", 0.5 }, { "nr.empty", QString() },
            { "nr.size", QSize(3, 4) }, { "nr.rect", QRect(1, 2, 3, 4) }, { "nr.point", QPoint(-1, 1) },
            { "nr.date", QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)) }, { "nr.none", QVariant() } }
            << QByteArray();
        QTest::newRow("a section [general]") << QVariantMap() << QByteArray("[general]\nnr.appearance=dark\nnr.other=1\n");
        QTest::newRow("a section [GENERAL]") << QVariantMap() << QByteArray("[GENERAL]\nnr.appearance=dark\n");
        QTest::newRow("a quoted key") << QVariantMap() << QByteArray("\"a=b\"=1\nnr.appearance=dark\n");
        QTest::newRow("a quote in a comment") << QVariantMap() << QByteArray("; say \"hi\nnr.appearance=dark\n");
        QTest::newRow("a quote after a comment mark") << QVariantMap() << QByteArray("nr.other=1 ; \"x\nnr.appearance=dark\n");
        QTest::newRow("an escaped quote") << QVariantMap() << QByteArray("nr.other=\"say \\\"hi\\\"\"\nnr.appearance=dark\n");
        QTest::newRow("a quoted value over two lines") << QVariantMap() << QByteArray("nr.other=\"two\nlines\"\nnr.appearance=dark\n");
        QTest::newRow("CRLF line ends") << QVariantMap() << QByteArray("[General]\r\nnr.appearance=dark\r\nnr.other=\"x\"\r\n");
        QTest::newRow("spaces and empty lines") << QVariantMap() << QByteArray("\n  [General]  \n\n  nr.appearance = dark  \n\n");
        // Qt calls the mark before a section, an empty line or a comment a line without "=", yet reads every key.
        QTest::newRow("a byte-order mark before [General]") << QVariantMap() << mark + "[General]\nnr.appearance=dark\n";
        QTest::newRow("a byte-order mark before a key") << QVariantMap() << mark + "nr.appearance=dark\nnr.other=1\n";
        QTest::newRow("a byte-order mark before another section") << QVariantMap()
            << mark + "[Sec]\nnr.other=1\n[General]\nnr.appearance=dark\n[Sec2]\nnr.other=2\n";
        QTest::newRow("a byte-order mark, CRLF line ends") << QVariantMap() << mark + "[General]\r\nnr.appearance=dark\r\n";
        QTest::newRow("a byte-order mark before an empty line") << QVariantMap() << mark + "\n[General]\nnr.appearance=dark\n";
        QTest::newRow("a byte-order mark before a comment") << QVariantMap() << mark + "; mine\nnr.appearance=dark\n";
        // clang-format on
    }
    void healthySettingsRaiseNoAlarm()
    {
        QFETCH(QVariantMap, written);
        QFETCH(QByteArray, found);
        const QTemporaryDir rowDir;
        const QString path = rowDir.filePath(QStringLiteral("Sorvex.conf"));
        if (written.isEmpty()) {
            putFile(path, found);
        } else {
            QSettings settings(path, QSettings::IniFormat);
            for (auto it = written.cbegin(); it != written.cend(); ++it)
                settings.setValue(it.key(), it.value());
            settings.sync();
            QCOMPARE(settings.status(), QSettings::NoError);
            found = fileBytes(path);
        }
        {
            Preferences prefs(path);
            QCOMPARE(toast(), QString());
            for (auto it = written.cbegin(); it != written.cend(); ++it) {
                // Numbers and flags come back as the text Qt wrote for them.
                const QVariant& value = it.value();
                const bool asText = value.typeId() == QMetaType::Int || value.typeId() == QMetaType::Bool
                    || value.typeId() == QMetaType::Double;
                QCOMPARE(prefs.value(it.key()), asText ? QVariant(value.toString()) : value);
            }
            if (written.isEmpty())
                QCOMPARE(prefs.stringValue(QStringLiteral("nr.appearance")), QStringLiteral("dark"));
            // Taking away what is not there, or a sync with no change, writes nothing.
            prefs.remove(QStringLiteral("nr.absent"));
            prefs.sync();
            QCOMPARE(toast(), QString());
        }
        QCOMPARE(QDir(rowDir.path()).entryList(QDir::Files), QStringList { "Sorvex.conf" });
        QCOMPARE(fileBytes(path), found);
        // A change later writes the whole file again: every value stays, under its own key and section.
        const QVariantMap before = everyValue(path);
        QVERIFY(!before.isEmpty());
        Preferences(path).setValue(QStringLiteral("nr.added"), QStringLiteral("1"));
        QVariantMap after = everyValue(path);
        QCOMPARE(after.take(QStringLiteral("nr.added")), QVariant(QStringLiteral("1")));
        QCOMPARE(after, before);
        QCOMPARE(toast(), QString());
    }

    // Qt's reader may miss damage it does not report. Before a run's first
    // write, whichever it is (a change, or an old key going with no action
    // of the user's), the file as found is kept beside it, private; the next
    // run's first write replaces the copy.
    void settingsAsFoundAreKeptBeforeTheFirstWrite_data()
    {
        QTest::addColumn<QString>("write");
        QTest::newRow("a change") << "change";
        QTest::newRow("an old key removed") << "removal";
    }
    void settingsAsFoundAreKeptBeforeTheFirstWrite()
    {
        QFETCH(QString, write);
        const QTemporaryDir rowDir;
        const QString folder = rowDir.filePath(QStringLiteral("config/Sorvex"));
        const QString path = folder + QStringLiteral("/Sorvex.conf");
        const QString previous = folder + QStringLiteral("/Sorvex-previous.conf");
        QVERIFY(QDir().mkpath(folder));
        const QByteArray found = "[General]\nnr.copilot.messages=old\nnr.notify.social=\"a quoted value\"\n"
                                 "nr.appearance=light\nnr.enterToSend=false\nnr.other=1\n";
        putFile(path, found);
        QByteArray written;
        {
            Preferences prefs(path);
            QCOMPARE(prefs.previousFileName(), previous);
            QCOMPARE(prefs.stringValue(QStringLiteral("nr.notify.social")), QStringLiteral("a quoted value"));
            QCOMPARE(toast(), QString());
            QVERIFY(!QFile::exists(previous));
            if (write == QLatin1String("change"))
                prefs.setValue(QStringLiteral("nr.appearance"), QStringLiteral("dark"));
            else
                prefs.remove(QStringLiteral("nr.copilot.messages"));
            written = fileBytes(path);
            QVERIFY(written != found);
            QCOMPARE(fileBytes(previous), found);
            QCOMPARE(fileMode(previous), 0600);
            // The run's later writes keep the copy as it is.
            prefs.setValue(QStringLiteral("nr.enterToSend"), true);
            QCOMPARE(fileBytes(previous), found);
            written = fileBytes(path);
            QCOMPARE(toast(), QString());
        }
        // A run that writes nothing keeps it too; the next that writes
        // replaces it with what that run found.
        {
            Preferences reading(path);
        }
        QCOMPARE(fileBytes(previous), found);
        Preferences next(path);
        next.setValue(QStringLiteral("nr.appearance"), QStringLiteral("light"));
        QCOMPARE(fileBytes(previous), written);
        QCOMPARE(toast(), QString());
    }
};

SORVEX_TEST_MAIN(KeptFilesTest)
#include "tst_keptfiles.moc"
