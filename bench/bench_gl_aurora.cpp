// Renders 300 frames of a window with the aurora backdrop, once animating (new
// phases every frame) and once still (the same frame redrawn), and compares
// the process CPU time (the GL rasteriser under Xvfb runs on the CPU).

#include "BenchSupport.h"

#include <QEventLoop>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <memory>

Q_IMPORT_QML_PLUGIN(SorvexPlugin)

namespace {
constexpr int frames = 300;
// One thread renders, so each frame completes before the next is asked for.
const bool basicLoop = (qputenv("QSG_RENDER_LOOP", "basic"), true);

struct Scene {
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem* aurora = nullptr;

    explicit Scene(bool still)
    {
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData(
            QByteArrayLiteral("import QtQuick\nimport Sorvex\n"
                              "Window { width: 1320; height: 860; visible: true\n"
                              "  AuroraBackground { objectName: 'aurora'; anchors.fill: parent; spotlight: true }\n"
                              "}\n"),
            QUrl(QStringLiteral("qrc:/bench/Aurora.qml")));
        window.reset(qobject_cast<QQuickWindow*>(component.create()));
        if (!window) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            std::exit(1);
        }
        aurora = window->findChild<QQuickItem*>(QStringLiteral("aurora"));
        aurora->setProperty("staticFrame", still);
        // Frames are driven by the benchmark, not by the backdrop's own timer.
        aurora->setProperty("visible", true);
        renderFrame();
    }

    void renderFrame()
    {
        QEventLoop loop;
        QObject::connect(window.get(), &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        window->update();
        loop.exec();
    }
};

void run(benchmark::State& state, bool still)
{
    Scene scene(still);
    for (auto _ : state) {
        if (!still)
            QMetaObject::invokeMethod(scene.aurora, "evaluate");
        scene.renderFrame();
    }
}

void BM_AuroraAnimating(benchmark::State& state)
{
    run(state, false);
}
void BM_AuroraStill(benchmark::State& state)
{
    run(state, true);
}
} // namespace

BENCHMARK(BM_AuroraAnimating)->Iterations(frames)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AuroraStill)->Iterations(frames)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

SORVEX_BENCH_MAIN([](const BenchSupport::RecordingReporter& r) {
    std::printf("aurora animating: %.2f ms CPU per frame, still: %.2f ms CPU per frame (%d frames each)\n",
        BenchSupport::find(r.times, "BM_AuroraAnimating"), BenchSupport::find(r.times, "BM_AuroraStill"), frames);
    BenchSupport::verdict(r, "aurora animating vs still CPU", "BM_AuroraAnimating", "BM_AuroraStill", "<=", 1.3);
})
