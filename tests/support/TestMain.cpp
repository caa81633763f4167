#include "TestMain.h"

#include <QMetaMethod>
#include <QMetaObject>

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
    // The test functions as QTest finds them: private slots without arguments
    // that are neither a data function nor one of the four around them.
    const QMetaObject* meta = test.metaObject();
    int index = 0;
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        const QByteArray name = method.name();
        if (method.methodType() != QMetaMethod::Slot || method.access() != QMetaMethod::Private
            || method.parameterCount() != 0 || method.returnMetaType().id() != QMetaType::Void || name.isEmpty()
            || name.endsWith("_data") || name == "initTestCase" || name == "cleanupTestCase" || name == "init"
            || name == "cleanup")
            continue;
        if (index++ % n == k)
            arguments.append(QString::fromLatin1(name));
    }
    // A part left without a function (more parts than functions) lists them
    // instead of running them all again.
    if (arguments.size() == 1)
        arguments.append(QStringLiteral("-functions"));
    return arguments;
}
