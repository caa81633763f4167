/*
 * Hosts QML for tests, one root and one window at a time. Every load drops the previous root,
 * creates the new one in two phases and passes it to the display step, which takes ownership and
 * waits for exposure; frames, searches and appearance switches then act on that window. Warnings
 * go to a log outside the harness, which keeps only a starting index into it. The smoke test runs
 * the whole sequence for one page.
 */
#include "QmlHarness.h"

#include "QmlWarnings.h"
#include "WaitUntil.h"

#include "App/SorvexApplication.h"
#include "Core/Design/Brand.h"
#include "Core/Design/FieldPaste.h"

#include <QQmlComponent>
#include <QQuickStyle>
#include <QSet>
#include <QTest>

#include <atomic>

namespace {
const QSize kPageWindow(1320, 860);

const char* const kPageHost = R"(import QtQuick
import QtQuick.Controls.Basic
import Sorvex
ApplicationWindow {
    width: %1; height: %2; visible: true
    color: Brand.windowBackground
%3
}
)";

void unguardedFieldsUnder(QQuickItem* item, QStringList& out)
{
    // inherits() compares class names up the chain, so derived controls such as TextField count
    // too, without Qt's private headers.
    const bool field = item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
    if (field && !item->property("readOnly").toBool()) {
        // With false the attached object is only looked up, as creating one here would alter the
        // item under test. A field passes when its rule has a ceiling above 0 or pastesTaken()
        // answers true.
        const auto* paste = qobject_cast<FieldPaste*>(qmlAttachedPropertiesObject<FieldPaste>(item, false));
        if (!paste || (paste->rule().ceiling() <= 0 && !paste->pastesTaken())) {
            const QString name
                = item->objectName().isEmpty() ? item->property("placeholderText").toString() : item->objectName();
            out << QStringLiteral("a field without a paste rule: %1 \"%2\"")
                       .arg(QString::fromLatin1(item->metaObject()->className()), name);
        }
    }
    const auto children = item->childItems();
    for (QQuickItem* child : children)
        unguardedFieldsUnder(child, out);
}
} // namespace

QmlHarness::QmlHarness(const QString& appearance)
{
    // The style can be chosen once, before the first engine imports the controls.
    static const bool styled = [] {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        return true;
    }();
    Q_UNUSED(styled);
    QmlWarnings::install();
    makeEngine();
    m_warningsFrom = QmlWarnings::messages().size();
    if (!appearance.isEmpty())
        Brand::shared().setAppearance(appearance);
}

void QmlHarness::makeEngine()
{
    m_engine = std::make_unique<QQmlEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/"));
}

QmlHarness::~QmlHarness()
{
    unload();
    QmlWarnings::uninstall();
}

SorvexApplication& QmlHarness::makeApp(LaunchOptions options)
{
    m_app = std::make_unique<SorvexApplication>(options);
    m_app->start();
    return *m_app;
}

QObject* QmlHarness::load(const QUrl& url, const QVariantMap& properties)
{
    dropRoot();
    if (!m_engine)
        makeEngine();
    QQmlComponent component(m_engine.get(), url);
    return create(component, properties);
}

QObject* QmlHarness::loadData(const QByteArray& qml, const QVariantMap& properties)
{
    dropRoot();
    if (!m_engine)
        makeEngine();
    QQmlComponent component(m_engine.get());
    // A local (qrc) location: the text loads at once, like the files of the module.
    component.setData(qml, QUrl(QStringLiteral("qrc:/QmlHarness/Loaded.qml")));
    return create(component, properties);
}

QObject* QmlHarness::loadPage(const QByteArray& item)
{
    // The item's text goes in last: each arg() replaces the lowest-numbered marker left, so a %1
    // inside the item would be overwritten by a later call.
    const QString host = QString::fromLatin1(kPageHost)
                             .arg(kPageWindow.width())
                             .arg(kPageWindow.height())
                             .arg(QString::fromUtf8(item));
    return loadData(host.toUtf8());
}

QObject* QmlHarness::create(QQmlComponent& component, const QVariantMap& properties)
{
    if (!component.isReady()) {
        m_error = component.errorString();
        return nullptr;
    }
    // Made in two steps, so that a window is told whether to take the focus
    // before its `visible: true` shows it.
    QObject* root = component.beginCreate(m_engine->rootContext());
    if (!root) {
        m_error = component.errorString();
        return nullptr;
    }
    component.setInitialProperties(root, properties);
    if (auto* window = qobject_cast<QQuickWindow*>(root))
        window->setFlag(Qt::WindowDoesNotAcceptFocus, !m_interactive);
    component.completeCreate();
    // Errors can appear this late, for instance for a required property still unset. The root has
    // no owner yet, so it is deleted by hand.
    if (!component.errors().isEmpty()) {
        m_error = component.errorString();
        delete root;
        return nullptr;
    }
    return show(root);
}

QObject* QmlHarness::show(QObject* root)
{
    if (!root) {
        m_error = QStringLiteral("the component made no object");
        return nullptr;
    }
    // Ownership passes before the wait for exposure: if that times out the caller gets null, but
    // the root stays alive until the next load or unload().
    m_root.reset(root);
    if (auto* window = qobject_cast<QQuickWindow*>(root)) {
        m_window = window;
    } else if (auto* item = qobject_cast<QQuickItem*>(root)) {
        m_ownWindow = std::make_unique<QQuickWindow>();
        m_ownWindow->setFlag(Qt::WindowDoesNotAcceptFocus, !m_interactive);
        m_ownWindow->resize(kPageWindow);
        // Only the visual parent is set; m_root stays the owner, and dropRoot() deletes the item
        // before this window.
        item->setParentItem(m_ownWindow->contentItem());
        item->setSize(kPageWindow);
        m_window = m_ownWindow.get();
    } else {
        return root; // neither drawn nor shown
    }
    if (!m_window->isVisible())
        m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window, SORVEX_TEST_WAIT_MS)) {
        m_error = QStringLiteral("the window was never exposed");
        return nullptr;
    }
    return root;
}

QQuickItem* QmlHarness::rootItem() const
{
    if (auto* item = qobject_cast<QQuickItem*>(m_root.get()))
        return item;
    return m_window ? m_window->contentItem() : nullptr;
}

QList<QObject*> QmlHarness::objectsOfType(const QString& typeName, bool visibleOnly) const
{
    // Types written in QML get generated class names: `SizePanel` matches `SizePanel_QMLTYPE_12`
    // and, through the superclass walk, a type built on it, but not `SizePanelRow_QMLTYPE_3`,
    // since the suffix must follow the name directly.
    const auto isOfType = [&typeName](const QObject* object) {
        for (const QMetaObject* meta = object->metaObject(); meta; meta = meta->superClass()) {
            const QString name = QString::fromLatin1(meta->className());
            if (name == typeName || name.startsWith(typeName + QStringLiteral("_QMLTYPE_"))
                || name.startsWith(typeName + QStringLiteral("_QML_")))
                return true;
        }
        return false;
    };
    QSet<QObject*> seen;
    QList<QObject*> found;
    const auto consider = [&](QObject* object) {
        if (seen.contains(object) || !isOfType(object))
            return;
        seen.insert(object);
        if (visibleOnly) {
            // For an item, isVisible() already takes its ancestors into account. Other objects,
            // such as windows and popups, are judged by a `visible` property; an object without
            // one counts as visible.
            if (auto* item = qobject_cast<QQuickItem*>(object); item && !item->isVisible())
                return;
            const QVariant visible = object->property("visible");
            if (visible.isValid() && !visible.toBool())
                return;
        }
        found.append(object);
    };
    if (m_root) {
        consider(m_root.get());
        for (QObject* child : m_root->findChildren<QObject*>())
            consider(child);
    }
    QList<QQuickItem*> pending;
    if (m_window)
        pending.append(m_window->contentItem());
    while (!pending.isEmpty()) {
        QQuickItem* item = pending.takeLast();
        consider(item);
        // Direct children are enough, because child items get their own turn through the stack. An
        // object met in both walks is listed once, thanks to `seen`.
        for (QObject* child : item->findChildren<QObject*>(Qt::FindDirectChildrenOnly))
            consider(child);
        pending.append(item->childItems());
    }
    return found;
}

bool QmlHarness::frame(int timeoutMs)
{
    if (!m_window)
        return false;
    // A frame whose scene was synchronised after this call, then swapped.
    // The render thread (under OpenGL) signals directly: atomics only.
    struct Progress {
        std::atomic<bool> synced { false };
        std::atomic<bool> swapped { false };
    };
    // Held jointly by both handlers, so that one still running on the render thread has valid
    // flags even after this call has returned.
    const auto progress = std::make_shared<Progress>();
    const QMetaObject::Connection onSync
        = QObject::connect(m_window.data(), &QQuickWindow::afterSynchronizing, [progress] { progress->synced = true; });
    const QMetaObject::Connection onSwap = QObject::connect(m_window.data(), &QQuickWindow::frameSwapped, [progress] {
        // A swap with no sync since this call belongs to a frame begun earlier and is ignored.
        // exchange() lets just the first matching swap post the wake-up.
        if (progress->synced && !progress->swapped.exchange(true)) {
            // Wakes the waiting event loop, which may be asleep on another thread.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
        }
    });
    // Asks for a frame even if nothing changed; an idle scene might otherwise draw none and the
    // wait would time out.
    m_window->update();
    const bool drawn = waitUntil([&progress] { return progress->swapped.load(); }, timeoutMs);
    QObject::disconnect(onSync);
    QObject::disconnect(onSwap);
    return drawn;
}

bool QmlHarness::switchAppearance()
{
    // Any appearance other than "dark" counts as light. With an application object the change goes
    // through its state instead of straight to the palette.
    const bool dark = Brand::shared().appearance() == QLatin1String("dark");
    if (m_app)
        m_app->appState()->setAppearance(dark ? AppAppearance::Light : AppAppearance::Dark);
    else
        Brand::shared().setAppearance(dark ? QStringLiteral("light") : QStringLiteral("dark"));
    // The palette must have changed by the time the setter returns; a later change counts as
    // failure.
    if (Brand::shared().appearance() != (dark ? QLatin1String("light") : QLatin1String("dark")))
        return false;
    return !m_window || frame();
}

QStringList QmlHarness::warnings() const
{
    QStringList found = QmlWarnings::messages().mid(m_warningsFrom);
    // Qt's HTTP reply can report an error reply's error twice when the machine
    // is busy (seen under Xvfb with a thumbnail's 404 while its sheet closes);
    // that is the network module's bookkeeping, not the QML under test.
    found.removeIf([](const QString& message) {
        return message.startsWith(QLatin1String("QNetworkReplyImplPrivate::error: Internal problem"));
    });
    return found;
}

void QmlHarness::clearWarnings()
{
    m_warningsFrom = QmlWarnings::messages().size();
}

void QmlHarness::dropRoot()
{
    m_root.reset();
    m_ownWindow.reset();
}

void QmlHarness::unload()
{
    // QML objects may still use `App` while being destroyed, so the application goes last.
    // Resetting an empty pointer does nothing, which lets the destructor repeat this after an
    // explicit call.
    dropRoot();
    m_engine.reset();
    m_app.reset();
}

void QmlHarness::addPageColumns()
{
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<QString>("appearance");
}

namespace {

/// Whether the `index`-th piece of a list belongs to this process (SORVEX_TEST_SHARD=k/n).
bool inShard(int index)
{
    // With "1/3", k is 1 and n is 3, so indexes 1, 4 and 7 are taken. An unset or malformed value,
    // or a k outside 0 to n-1 as in "3/3", makes every index belong here.
    const QList<QByteArray> parts = qgetenv("SORVEX_TEST_SHARD").split('/');
    bool kOk = false;
    bool nOk = false;
    const int k = parts.size() == 2 ? parts[0].toInt(&kOk) : 0;
    const int n = parts.size() == 2 ? parts[1].toInt(&nOk) : 0;
    if (!kOk || !nOk || n < 1 || k < 0 || k >= n)
        return true;
    return index % n == k;
}

} // namespace

bool QmlHarness::nextPageInShard()
{
    // Counts calls over the life of the process, taken or not, so the processes split the list
    // correctly only if each asks for the same pages in the same order.
    static int next = 0;
    return inShard(next++);
}

bool QmlHarness::functionInShard(const QObject& test, const char* function)
{
    // indexOfMethod() wants the full signature, so only functions without parameters are found.
    // The index also counts inherited methods, so the first test function need not fall to process
    // 0.
    const QByteArray signature = QByteArray(function) + "()";
    return inShard(test.metaObject()->indexOfMethod(signature.constData()));
}

void QmlHarness::addPageRows(const char* name, const QByteArray& item)
{
    // Asked once per page, so both appearances of a page run in the same process.
    if (!nextPageInShard())
        return;
    for (const char* appearance : { "light", "dark" })
        QTest::addRow("%s, %s", name, appearance) << item << QString::fromLatin1(appearance);
}

QStringList QmlHarness::unguardedFields(QQuickWindow* window)
{
    QStringList out;
    if (window)
        unguardedFieldsUnder(window->contentItem(), out);
    return out;
}

QString QmlHarness::smokePage(const QByteArray& item, const QString& appearance)
{
    QStringList problems;
    {
        QmlHarness harness(appearance);
        SorvexApplication::Options options;
        options.demoMode = true;
        harness.makeApp(options).windowContentShown();
        if (!harness.loadPage(item))
            return QStringLiteral("not loaded: ") + harness.error();
        if (!harness.frame())
            problems << QStringLiteral("no frame drawn");
        if (!harness.switchAppearance())
            problems << QStringLiteral("no frame drawn in the other appearance");
        // Searched before unload(), which destroys the window; the warnings are read after it, so
        // that those logged during teardown count too.
        problems << unguardedFields(harness.window());
        harness.unload();
        problems << harness.warnings();
    }
    return problems.join(QLatin1Char('\n'));
}
