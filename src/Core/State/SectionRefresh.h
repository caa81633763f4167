#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

/// How one run of the window's refresh command ("刷新当前页", Ctrl+R) ended.
struct RefreshOutcome {
    Q_GADGET
    Q_PROPERTY(Kind kind MEMBER kind)
    Q_PROPERTY(QString text MEMBER text)
public:
    enum class Kind {
        Done, ///< everything was reloaded; `text` confirms it
        Failed, ///< a step failed; `text` is its message
        Cancelled, ///< the session ended (or the work was dropped) meanwhile: nothing to report
    };
    Q_ENUM(Kind)

    Kind kind = Kind::Done;
    QString text;

    static RefreshOutcome done(QString text = {}) { return { Kind::Done, std::move(text) }; }
    static RefreshOutcome failed(QString text) { return { Kind::Failed, std::move(text) }; }
    static RefreshOutcome cancelled() { return { Kind::Cancelled, {} }; }
    /// A page's list after its reload: failed with the page's error text, else
    /// done. A load the page started meanwhile (`loading`) answers on the page.
    static RefreshOutcome ofPage(bool loading, const QString& error)
    {
        return loading || error.isEmpty() ? done() : failed(error);
    }

    bool operator==(const RefreshOutcome&) const = default;
};

/// A page that reloads on the refresh command. The page's object implements
/// it and registers through a `SectionRefresh` while the page is on screen.
class SectionReloader
{
public:
    virtual ~SectionReloader() = default;
    /// Reloads what the page shows. `done()` (its text is not shown: the
    /// section confirms), `failed(message)`, or `cancelled()` when the page's
    /// own work was dropped. The task may outlive the page: guard `this`.
    virtual QCoro::Task<RefreshOutcome> reloadSection() = 0;
};
#define SectionReloader_iid "app.sorvex.SectionReloader"
Q_DECLARE_INTERFACE(SectionReloader, SectionReloader_iid)

/// Registers a page's reload with the refresh command while the page is on
/// screen. After the section's own steps, the shell awaits every registered
/// reload in the order they were registered; the first failure is reported.
///
/// QML: `SectionRefresh { reloader: pageController; active: page.visible }`.
/// C++: `new SectionRefresh(reloaderObject, parent)` and `setActive(...)`.
class SectionRefresh : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// The page's object; it must implement `SectionReloader`.
    Q_PROPERTY(QObject* reloader READ reloader WRITE setReloader NOTIFY reloaderChanged)
    /// Whether the page is on screen now; bind it to the page's visibility.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    /// Registered now: active, with a reloader that implements `SectionReloader`.
    Q_PROPERTY(bool registered READ registered NOTIFY registeredChanged)

public:
    explicit SectionRefresh(QObject* parent = nullptr);
    explicit SectionRefresh(QObject* reloader, QObject* parent);
    ~SectionRefresh() override;

    [[nodiscard]] QObject* reloader() const { return m_reloader; }
    void setReloader(QObject* reloader);
    [[nodiscard]] bool active() const { return m_active; }
    void setActive(bool active);
    [[nodiscard]] bool registered() const;

    /// The reloaders registered now, in registration order.
    [[nodiscard]] static QList<QPointer<QObject>> registeredReloaders();

Q_SIGNALS:
    void reloaderChanged();
    void activeChanged();
    void registeredChanged();

private:
    void update();

    QPointer<QObject> m_reloader;
    bool m_active = true;
};
