#include "App/SorvexApplication.h"

#include "Core/Platform/FilePanels.h"
#include "Core/Platform/Network.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

Q_IMPORT_QML_PLUGIN(SorvexPlugin)

namespace {
// SORVEX_SCREENSHOT=path: grab the first window after it settled, save it and quit.
void scheduleScreenshot(QQmlApplicationEngine &engine)
{
    const QString path = qEnvironmentVariable("SORVEX_SCREENSHOT");
    if (path.isEmpty())
        return;
    bool ok = false;
    int delayMs = qEnvironmentVariableIntValue("SORVEX_SCREENSHOT_DELAY_MS", &ok);
    if (!ok)
        delayMs = 2500;
    QTimer::singleShot(delayMs, &engine, [&engine, path] {
        auto *window = engine.rootObjects().isEmpty() ? nullptr
                                                      : qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        const bool saved = window && window->grabWindow().save(path);
        QCoreApplication::exit(saved ? 0 : 2);
    });
}
} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Sorvex"));
    QGuiApplication::setApplicationName(QStringLiteral("Sorvex"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Sorvex"));
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    const QStringList args = QCoreApplication::arguments();
    // Development switches: -appearance dark|light, -demoMode (see README).
    SorvexApplication sorvex(SorvexApplication::optionsFromArguments(args));
    sorvex.start();

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    FilePanels::useEngine(&engine);
    Network::useForQml(&engine);
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    // -designGallery and -stageHarness <state> (development only) show the design
    // components or the image stage on fixture jobs instead of the app.
    engine.load(QUrl(args.contains(QStringLiteral("-designGallery"))
                         ? QStringLiteral("qrc:/Sorvex/Core/Design/DesignGallery.qml")
                     : args.contains(QStringLiteral("-stageHarness"))
                         ? QStringLiteral("qrc:/Sorvex/Features/Stage/StageHarness.qml")
                         : QStringLiteral("qrc:/Sorvex/App/Main.qml")));
    scheduleScreenshot(engine);
    return app.exec();
}
