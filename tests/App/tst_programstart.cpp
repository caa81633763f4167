// The program itself, started as a user starts it, on cache disks that take
// nothing: it shows its window.

#include "TestMain.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Runs `command` in a mount namespace of its own, as the root of a user
// namespace (no privilege needed), where a file system can be mounted; its
// exit code, or -1 where it could not be run.
int runInOwnMounts(const QStringList& command, const QProcessEnvironment& environment, QByteArray* output = nullptr)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("unshare"), QStringList { QStringLiteral("-Urm") } + command);
    if (!process.waitForStarted(SORVEX_TEST_WAIT_MS))
        return -1;
    if (!process.waitForFinished(SORVEX_TEST_WAIT_MS))
        process.kill();
    if (output)
        *output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

class TestProgramStart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The cache folder lies on a small disk of its own: read-only, or full to
    // the last byte. The program draws with OpenGL (Mesa's software
    // renderer, under a virtual X server), whose shader cache maps a file it
    // only sized: on a full disk the first write there faults, before the
    // first frame, unless the program turned the cache off. Either way the
    // window shows.
    void startsWhereItsCacheCannotBeWritten_data()
    {
        QTest::addColumn<QString>("mountOptions");
        QTest::addColumn<bool>("fill");
        QTest::newRow("a cache folder that cannot be written") << QStringLiteral("ro,size=256k") << false;
        QTest::newRow("a cache folder on a full disk") << QStringLiteral("size=256k") << true;
    }
    void startsWhereItsCacheCannotBeWritten()
    {
        QFETCH(QString, mountOptions);
        QFETCH(bool, fill);
        const QString program = qEnvironmentVariable("SORVEX_PROGRAM");
        QVERIFY2(!program.isEmpty(), "SORVEX_PROGRAM names the program");
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
        if (xvfb.isEmpty())
            QSKIP("xvfb-run is not installed");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (runInOwnMounts({ QStringLiteral("true") }, environment) != 0)
            QSKIP("this machine makes no user namespace for the test");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString cache = dir.filePath(QStringLiteral("cache"));
        QVERIFY(QDir().mkpath(cache));

        // Where Mesa keeps its cache unless told otherwise: the user's cache folder.
        for (const char* name :
            { "MESA_SHADER_CACHE_DIR", "MESA_SHADER_CACHE_DISABLE", "MESA_GLSL_CACHE_DIR", "MESA_GLSL_CACHE_DISABLE" })
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("SORVEX_STARTUP_PROBE"), QStringLiteral("first-frame"));
        // Under the sanitizers: what the graphics libraries keep to the end
        // is no matter of the start.
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
            environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
        // The disk is made, and filled, in the namespace; then the program
        // starts there, under a virtual X server.
        const QString script
            = QStringLiteral("mount -t tmpfs -o \"$1\" tmpfs \"$2\" || exit 90\n"
                             "if [ \"$3\" = fill ]; then dd if=/dev/zero of=\"$2/fill\" bs=4096 2>/dev/null; fi\n"
                             "shift 3\n"
                             "exec \"$@\"\n");
        QByteArray output;
        const int exitCode = runInOwnMounts(
            { QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh"), mountOptions, cache,
                fill ? QStringLiteral("fill") : QStringLiteral("leave"), xvfb, QStringLiteral("-a"),
                QStringLiteral("-s"), QStringLiteral("-screen 0 1600x1000x24"), program },
            environment, &output);
        QVERIFY2(exitCode != 90, output.constData());
        QVERIFY2(exitCode == 0 && output.contains("probe first-frame"), output.constData());
    }
};

SORVEX_TEST_MAIN(TestProgramStart)
#include "tst_programstart.moc"
