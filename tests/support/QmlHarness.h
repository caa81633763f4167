#pragma once

#include "Core/Platform/LaunchOptions.h"
#include "WaitUntil.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <memory>

class SorvexApplication;

/// Loads QML the way the smoke tests need it: an engine that finds the
/// module, the basic style, every warning collected from construction on, the
/// palette of one appearance, and (when asked) the application object that
/// QML reaches as `App`. The loaded root is shown in a window: its own when it
/// is one, else a window made for it.
///
/// A page's smoke test is one row of `addPageRows` (see tst_pages): the page is
/// loaded in both appearances, switched to the other one, and must log nothing.
class QmlHarness
{
public:
    /// `appearance` is "light" or "dark"; empty leaves the palette as it is.
    explicit QmlHarness(const QString& appearance = {});
    ~QmlHarness();
    QmlHarness(const QmlHarness&) = delete;
    QmlHarness& operator=(const QmlHarness&) = delete;

    /// Whether the windows loaded from now on take the keyboard focus. Only
    /// tests that type or use shortcuts ask for it: on one display shared by a
    /// parallel run, other windows would take the focus from them.
    void setInteractive(bool interactive) { m_interactive = interactive; }

    /// Makes and starts the application object (`App`, with its stores). Make
    /// it before loading anything that uses `App`.
    SorvexApplication& makeApp(LaunchOptions options = {});
    [[nodiscard]] SorvexApplication* app() const { return m_app.get(); }
    /// The engine, made at construction: set it up (e.g. its network) before loading.
    QQmlEngine& engine()
    {
        if (!m_engine)
            makeEngine();
        return *m_engine;
    }

    /// Loads a file of the module (e.g. "qrc:/Sorvex/App/Main.qml") or QML
    /// text, with these initial (and required) properties, in place of what
    /// was loaded before. Returns the root object, shown and exposed; null on
    /// failure (see `error`).
    QObject* load(const QUrl& url, const QVariantMap& properties = {});
    QObject* loadData(const QByteArray& qml, const QVariantMap& properties = {});
    /// Loads `item` (QML text of one item, e.g. "LoginView { anchors.fill: parent }")
    /// in a window of the module's look, with `App` and the design system at hand.
    QObject* loadPage(const QByteArray& item);

    [[nodiscard]] QObject* root() const { return m_root.get(); }
    [[nodiscard]] QQuickWindow* window() const { return m_window; }
    /// The loaded root as an item (a window's content item when the root is a window).
    [[nodiscard]] QQuickItem* rootItem() const;
    template<typename T = QObject> T* find(const QString& objectName) const
    {
        return m_root ? m_root->findChild<T*>(objectName) : nullptr;
    }
    /// Objects of the QML type `typeName` (e.g. "SizePanel") or a type built
    /// on it, from the object tree and the item tree (Repeater-made items
    /// are no children of anything); the visible ones only, when asked.
    [[nodiscard]] QList<QObject*> objectsOfType(const QString& typeName, bool visibleOnly = false) const;
    /// Why the last load failed.
    [[nodiscard]] QString error() const { return m_error; }

    /// Waits for a frame that the window begins drawing after this call: what
    /// changed before is laid out, synchronised and drawn by then.
    bool frame(int timeoutMs = SORVEX_TEST_WAIT_MS);
    /// Switches the palette to the other appearance and waits for a frame in it.
    bool switchAppearance();

    /// Every warning and error logged since construction (or `clearWarnings`).
    [[nodiscard]] QStringList warnings() const;
    void clearWarnings();

    /// Tears everything down: the root (and the window made for it), the
    /// engine, then the application object. Warnings logged meanwhile count too.
    void unload();

    /// The smoke test of one page: rows "<name>, light" and "<name>, dark"
    /// with the columns "item" (QByteArray) and "appearance" (QString).
    static void addPageColumns();
    static void addPageRows(const char* name, const QByteArray& item);
    /// Whether the next page of a smoke list belongs to this process. With
    /// SORVEX_TEST_SHARD=k/n the list runs as n processes side by side: the
    /// k-th (from 0) takes every n-th page. Without it, every page.
    static bool nextPageInShard();
    /// Whether the test function `function` of `test` belongs to this process:
    /// with SORVEX_TEST_SHARD=k/n the k-th process takes every n-th function,
    /// in the order they are declared. Without it, every function.
    static bool functionInShard(const QObject& test, const char* function);
    /// Runs the current row of the page table: loads the page in demo mode,
    /// draws, switches the appearance, draws, unloads. Answers what went wrong
    /// (warnings included, and any field one can type in that takes a paste
    /// by no rule of `FieldPaste`), or an empty text.
    static QString smokePage(const QByteArray& item, const QString& appearance);
    /// The fields of `window` that the user can type in and that take a paste
    /// by no rule: such a field lays out whatever is pasted, whole.
    static QStringList unguardedFields(QQuickWindow* window);

private:
    QObject* create(QQmlComponent& component, const QVariantMap& properties);
    QObject* show(QObject* root);
    void dropRoot();
    void makeEngine();

    std::unique_ptr<SorvexApplication> m_app;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_ownWindow;
    std::unique_ptr<QObject> m_root;
    QPointer<QQuickWindow> m_window;
    QString m_error;
    bool m_interactive = false;
    qsizetype m_warningsFrom = 0;
};

/// Fails the test with the collected warnings, if any.
#define QMLHARNESS_VERIFY_NO_WARNINGS(harness)                                                                         \
    QVERIFY2((harness).warnings().isEmpty(), qPrintable((harness).warnings().join(QLatin1Char('\n'))))
