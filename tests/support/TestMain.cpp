#include "TestMain.h"

#include <QCoreApplication>
#include <QProcess>

#if defined(__SANITIZE_ADDRESS__)
// The speech library parses the speech daemon's voice list (over ten
// thousand voices) with strstr from each line on: with the sanitizer's check
// of strstr, which measures the whole rest of the text at every call, that
// took minutes, and no reading began. The program turns the check off too.
extern "C" const char* __asan_default_options()
{
    return "intercept_strstr=0";
}
#endif

QStringList sorvexTestArguments(const QObject& test, int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const QList<QByteArray> part = qgetenv("SORVEX_TEST_PART").split('/');
    bool kOk = false;
    bool nOk = false;
    const int k = part.size() == 2 ? part[0].toInt(&kOk) : 0;
    const int n = part.size() == 2 ? part[1].toInt(&nOk) : 0;
    if (argc > 1 || !kOk || !nOk || n < 1 || k < 0 || k >= n)
        return arguments;
    // The test functions as QTest itself lists them, in the order they are
    // declared: this binary run once more with -functions, which prints one
    // "name()" a line and exits.
    QProcess listing;
    listing.setProcessChannelMode(QProcess::SeparateChannels);
    listing.start(QCoreApplication::applicationFilePath(), { QStringLiteral("-functions") });
    if (!listing.waitForFinished(SORVEX_TEST_WAIT_MS) || listing.exitStatus() != QProcess::NormalExit)
        qFatal("The test functions of %s could not be listed: %s", test.metaObject()->className(),
            qPrintable(listing.errorString()));
    int index = 0;
    for (const QByteArray& line : listing.readAllStandardOutput().split('\n')) {
        if (!line.endsWith("()"))
            continue;
        if (index++ % n == k)
            arguments.append(QString::fromLatin1(line.chopped(2)));
    }
    if (index == 0)
        qFatal("QTest listed no test function of %s", test.metaObject()->className());
    // A part left without a function (more parts than functions) lists them
    // instead of running them all again.
    if (arguments.size() == 1)
        arguments.append(QStringLiteral("-functions"));
    return arguments;
}
