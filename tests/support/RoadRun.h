#pragma once

#include "QmlHarness.h"
#include "ServiceFixture.h"
#include "TestMain.h"

#include "App/SorvexApplication.h"
#include "Core/Design/ToastCenter.h"
#include "Core/State/GuestSessionArchive.h"
#include "Shared/Network.h"

#include <QCoreApplication>
#include <QQuickItem>

#include <QDir>
#include <QHash>
#include <QImage>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>

/// The data rows of a road walked once in each appearance: one column, "appearance".
inline void addAppearanceRows()
{
    QTest::addColumn<QString>("appearance");
    QTest::newRow("light") << QStringLiteral("light");
    QTest::newRow("dark") << QStringLiteral("dark");
}

/// The start of every road row: a fresh home, the notice about local
/// conversations kept away, and no toast left up by the row before.
inline void beginRoadRow(ServiceFixture& fixture)
{
    fixture.begin();
    GuestSessionArchive::setMigrationAsked();
    ToastCenter::shared().dismiss();
}

/// One run of the real application window for a road test: the application
/// object with its stores, the main window, and the user's keyboard.
struct RoadRun {
    QmlHarness harness; // goes first so that it is destroyed last: the window goes before the stores it shows
    SorvexApplication* app = nullptr;
    QQuickWindow* window = nullptr;
    QString appearance;

    /// Makes the application in `appearanceName` ("light" or "dark") with
    /// `options` and shows `url` (the main window unless told), active so that
    /// it takes keys and shortcuts.
    bool start(const QString& appearanceName, SorvexApplication::Options options = {},
        const QUrl& url = QUrl(QStringLiteral("qrc:/Sorvex/App/Main.qml")), const QVariantMap& properties = {})
    {
        appearance = appearanceName;
        options.appearance = AppAppearances::fromRawValue(appearanceName);
        app = &harness.makeApp(options);
        Network::useForQml(&harness.engine());
        harness.setInteractive(true);
        if (!harness.load(url, properties))
            return false;
        window = harness.window();
        if (!window)
            return false;
        window->requestActivate();
        return QTest::qWaitForWindowActive(window, SORVEX_TEST_WAIT_MS);
    }

    // Keys and shortcuts reach only the active window. Another window on the
    // same display (a parallel run under Xvfb) can take the activation, so it
    // is taken back before each key, as a user's window is active while they type.
    void activate() const
    {
        if (window->isActive())
            return;
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window, SORVEX_TEST_WAIT_MS));
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        activate();
        QTest::keyClick(window, key, modifiers);
    }

    /// Types Latin text key by key into whatever has the focus.
    void typeText(const QString& text) const
    {
        activate();
        for (const QChar c : text)
            QTest::keyClick(window, c.toLatin1());
        QCoreApplication::processEvents();
    }

    /// Closes the window and fails on any QML warning met during the run.
    void expectNoWarnings()
    {
        harness.unload();
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }
};

/// Pictures of a road, asked for with SORVEX_ROAD_SHOTS=<dir> (or another
/// variable): each step is saved as <dir>/<prefix><appearance>-<NN>-<step>.png
/// once its animations have ended.
class RoadShots
{
public:
    explicit RoadShots(QString prefix = {}, const char* variable = "SORVEX_ROAD_SHOTS")
        : m_prefix(std::move(prefix))
        , m_dir(qEnvironmentVariable(variable))
    {
    }

    [[nodiscard]] bool wanted() const { return !m_dir.isEmpty(); }

    void take(QQuickWindow* window, const QString& appearance, const QString& step)
    {
        if (!wanted())
            return;
        const int n = ++m_counters[appearance];
        save(window, QStringLiteral("%1%2-%3-%4").arg(m_prefix, appearance).arg(n, 2, 10, QLatin1Char('0')).arg(step));
    }
    void take(const RoadRun& run, const QString& step) { take(run.window, run.appearance, step); }

    /// Waits for one frame, then until no finite animation runs in the window
    /// (at most `timeoutMs`). False when something still moves.
    static bool settle(QQuickWindow* window, int timeoutMs = SORVEX_TEST_WAIT_MS)
    {
        // One frame first, so that what the step changed has started to move.
        QSignalSpy frames(window, &QQuickWindow::frameSwapped);
        window->update();
        frames.wait(1000);
        return QTest::qWaitFor([window] { return !animatingItems(window->contentItem()); }, timeoutMs);
    }

    /// Saves the window as <dir>/<name>.png.
    void save(QQuickWindow* window, const QString& name)
    {
        if (!wanted())
            return;
        QVERIFY(QDir().mkpath(m_dir));
        const QString path = QDir(m_dir).filePath(name + QStringLiteral(".png"));
        QVERIFY2(settled(window).save(path), qPrintable(path));
    }

private:
    // Whether a finite animation (a transition, a behaviour, a fade) is
    // running anywhere under `object`. Endless ones (a breathing glow, a
    // spinner) never end, so they do not count.
    static bool animating(const QObject* object)
    {
        const auto all = object->findChildren<QObject*>();
        for (const QObject* child : all) {
            if (child->inherits("QQuickAbstractAnimation") && child->property("running").toBool() && !endless(child))
                return true;
            if (child->inherits("QQuickStackView") && child->property("busy").toBool())
                return true;
        }
        return false;
    }

    // An animation that loops for ever, a part of one, or one holding one.
    static bool endless(const QObject* animation)
    {
        const auto loopsForEver = [](const QObject* a) { return a->property("loops").toInt() < 0; };
        for (const QObject* a = animation; a && a->inherits("QQuickAbstractAnimation"); a = a->parent()) {
            if (loopsForEver(a))
                return true;
        }
        const auto parts = animation->findChildren<QObject*>();
        return std::any_of(parts.begin(), parts.end(),
            [&](const QObject* part) { return part->inherits("QQuickAbstractAnimation") && loopsForEver(part); });
    }

    // Items made by a Repeater or a Loader are no QObject children of the
    // window: walk the items too.
    static bool animatingItems(const QQuickItem* item)
    {
        if (animating(item))
            return true;
        const auto children = item->childItems();
        return std::any_of(children.begin(), children.end(), [](const QQuickItem* c) { return animatingItems(c); });
    }

    // The window once the step's transitions have ended (a page that keeps
    // moving is taken as it is after a few seconds).
    static QImage settled(QQuickWindow* window)
    {
        [[maybe_unused]] const bool rested = settle(window, 5000);
        return window->grabWindow();
    }

    QString m_prefix;
    QString m_dir;
    QHash<QString, int> m_counters;
};
