// The floor of the start-up benchmark: a bare Qt Quick program with one
// 1320 × 860 window holding one text. With SORVEX_STARTUP_PROBE set it prints
// "probe first-frame <ms since main>" at its first frame and quits, as the
// real program does. `-text <line>` shows another line than "Sorvex" (the
// benchmark also measures a Chinese one, whose font a Latin line never loads).

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QStringList>

#include <atomic>
#include <cstdio>

int main(int argc, char* argv[])
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const qsizetype textAt = args.indexOf(QStringLiteral("-text"));
    const QString line = textAt > 0 && textAt + 1 < args.size() ? args.at(textAt + 1) : QStringLiteral("Sorvex");
    QQmlApplicationEngine engine;
    engine.setInitialProperties({ { QStringLiteral("line"), line } });
    engine.loadData(QByteArrayLiteral("import QtQuick\n"
                                      "Window {\n"
                                      "    property string line\n"
                                      "    width: 1320; height: 860; visible: true; title: \"Bare\"\n"
                                      "    Text { anchors.centerIn: parent; text: line; font.pixelSize: 22 }\n"
                                      "}\n"));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (!window)
        return 1;
    if (!qEnvironmentVariableIsEmpty("SORVEX_STARTUP_PROBE")) {
        // Reported from the thread that swapped the frame, as the program does.
        QObject::connect(
            window, &QQuickWindow::frameSwapped, &app,
            [&sinceMain] {
                static std::atomic<bool> reported = false;
                if (reported.exchange(true))
                    return;
                std::printf("probe first-frame %lld\n", static_cast<long long>(sinceMain.elapsed()));
                std::fflush(stdout);
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
            },
            Qt::DirectConnection);
    }
    return app.exec();
}
