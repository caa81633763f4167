#include "App/SorvexApplication.h"

#include "Core/Platform/FilePanels.h"
#include "Core/Platform/LaunchOptions.h"
#include "Shared/Network.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

Q_IMPORT_QML_PLUGIN(SorvexPlugin)

namespace {
// SORVEX_SCREENSHOT=path: grab the first window after it settled, save it and quit.
void scheduleScreenshot(QQmlApplicationEngine &engine, const LaunchOptions &options)
{
    const QString path = options.screenshotPath;
    if (path.isEmpty())
        return;
    QTimer::singleShot(options.screenshotDelayMs, &engine, [&engine, path] {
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
    // Matches the installed desktop entry, so launchers and docks show its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("sorvex"));
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    // Development switches (see the README).
    const LaunchOptions &options = LaunchOptions::current();
    SorvexApplication sorvex(options);
    sorvex.start();

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    FilePanels::useEngine(&engine);
    Network::useForQml(&engine);
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    // -designGallery and -stageHarness <state> show the design components or the
    // image stage on fixture jobs instead of the app.
    engine.load(QUrl(options.designGallery  ? QStringLiteral("qrc:/Sorvex/Core/Design/DesignGallery.qml")
                     : options.stageHarness ? QStringLiteral("qrc:/Sorvex/Features/Stage/StageHarness.qml")
                                            : QStringLiteral("qrc:/Sorvex/App/Main.qml")));
    scheduleScreenshot(engine, options);
    return app.exec();
}
