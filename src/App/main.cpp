#include "App/ShaderCache.h"
#include "App/SorvexApplication.h"

#include "Core/Media/VideoPlayerController.h"
#include "Core/Platform/FilePanels.h"
#include "Core/Platform/LaunchOptions.h"
#include "Core/State/PageRoutes.h"
#include "Shared/Network.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <memory>

Q_IMPORT_QML_PLUGIN(SorvexPlugin)

#if defined(__SANITIZE_ADDRESS__)
// The speech library parses the speech daemon's voice list (over ten
// thousand voices) with strstr from each line on: with the sanitizer's check
// of strstr, which measures the whole rest of the text at every call, that
// took minutes, and no reading began.
extern "C" const char* __asan_default_options()
{
    return "intercept_strstr=0";
}
#endif

namespace {
// SORVEX_SCREENSHOT=path: grab the first window after it settled, save it and quit.
void scheduleScreenshot(QQmlApplicationEngine& engine, const LaunchOptions& options)
{
    const QString path = options.screenshotPath;
    if (path.isEmpty())
        return;
    QTimer::singleShot(options.screenshotDelayMs, &engine, [&engine, path] {
        auto* window
            = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
        const bool saved = window && window->grabWindow().save(path);
        QCoreApplication::exit(saved ? 0 : 2);
    });
}

// SORVEX_STARTUP_PROBE (development, for the start-up benchmark): prints
// "probe <moment> <ms since main>" on stdout at the first frame of the window,
// at the first frame in which the sign-in form takes typing, or at the first
// frame of the signed-in content. The first two then quit; "main" activates
// the window and keeps running.
void installStartupProbe(QQmlApplicationEngine& engine, SorvexApplication& sorvex, const LaunchOptions& options,
    const QElapsedTimer& sinceMain)
{
    using Probe = LaunchOptions::StartupProbe;
    const Probe probe = options.startupProbe;
    if (probe == Probe::None || engine.rootObjects().isEmpty())
        return;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (!window)
        return;
    const char* const moment = probe == Probe::FirstFrame ? "first-frame" : probe == Probe::SignIn ? "sign-in" : "main";
    const bool quits = probe != Probe::Main;
    if (!quits)
        window->requestActivate();
    // Armed once the moment's content exists; reported at the next frame,
    // which is then sure to show it. The report is made as that frame has
    // been handed to the window system, not when the main thread next gets
    // to its events: with the main-thread render loop that can be a frame
    // and a screen's creation later.
    enum Stage : int { Waiting, Armed, Reported };
    auto stage = std::make_shared<std::atomic<int>>(Waiting);
    const auto ready = [=, &sorvex] {
        const RootController::Screen screen = sorvex.root()->screen();
        if (probe == Probe::SignIn && screen == RootController::Screen::SignIn) {
            auto* field = window->findChild<QQuickItem*>(QStringLiteral("usernameField"));
            return field && field->isVisible() && field->isEnabled();
        }
        if (probe == Probe::Main && screen == RootController::Screen::Main)
            return window->findChild<QQuickItem*>(QStringLiteral("pages")) != nullptr;
        return probe == Probe::FirstFrame;
    };
    // frameSwapped comes from whichever thread renders: the report is made
    // there, the check on the main thread.
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &engine,
        [=, &sinceMain] {
            int armed = Armed;
            if (!stage->compare_exchange_strong(armed, Reported))
                return;
            std::printf("probe %s %lld\n", moment, static_cast<long long>(sinceMain.elapsed()));
            std::fflush(stdout);
            if (quits)
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &engine,
        [=] {
            int waiting = Waiting;
            if (ready() && stage->compare_exchange_strong(waiting, Armed))
                window->update();
        },
        Qt::QueuedConnection);
    if (probe == Probe::FirstFrame)
        stage->store(Armed);
    // Later frames may never come on their own (nothing animates): ask for them.
    QObject::connect(sorvex.root(), &RootController::screenChanged, window, &QQuickWindow::update);
}
} // namespace

int main(int argc, char* argv[])
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    // Before the first window: on a full cache disk Mesa's shader cache
    // would fault the program as it starts.
    ShaderCache::turnOffWhereItCannotFit();
    // Qt Quick sizes its texture atlas after the window: 2048 × 1024 (8 MiB)
    // here, for a few dozen small icons. A quarter of a megapixel holds them
    // all; larger pictures get textures of their own anyway.
    if (!qEnvironmentVariableIsSet("QSG_ATLAS_WIDTH") && !qEnvironmentVariableIsSet("QSG_ATLAS_HEIGHT")) {
        qputenv("QSG_ATLAS_WIDTH", "512");
        qputenv("QSG_ATLAS_HEIGHT", "512");
    }
    // Qt Quick renders on the main thread. FreeType faces belong to the thread
    // that opened them, so a render thread opens every font file a second time
    // for its distance-field glyphs and maps the same tables again: with the
    // CJK faces every screen needs, that is several MiB, and the shader
    // compiler's working memory lands in a second heap besides. Our animations
    // are driven from the main thread anyway. The user's choice stands.
    if (!qEnvironmentVariableIsSet("QSG_RENDER_LOOP"))
        qputenv("QSG_RENDER_LOOP", "basic");
    // The GStreamer media backend decodes nothing with the default packages;
    // the FFmpeg one ships with the multimedia libraries. The user's choice stands.
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Sorvex"));
    QGuiApplication::setApplicationName(QStringLiteral("Sorvex"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Sorvex"));
    // Matches the installed desktop entry, so launchers and docks show its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("sorvex"));
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // The program speaks Chinese; Qt's own texts (its file panels) follow.
    FilePanels::installTranslations();

    // Development switches (see the README).
    const LaunchOptions& options = LaunchOptions::current();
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
    engine.load(PageRoutes::url(options.designGallery ? PageRoutes::DesignGallery
            : options.stageHarness                    ? PageRoutes::StageHarness
            : options.sessionsHarness                 ? PageRoutes::SessionsHarness
                                                      : PageRoutes::MainWindow));
    // Once the window stands: the first video shown then finds the media
    // backend loaded.
    QTimer::singleShot(1000, &engine, &VideoPlayerController::loadBackendAhead);
    scheduleScreenshot(engine, options);
    installStartupProbe(engine, sorvex, options, sinceMain);
    return app.exec();
}
