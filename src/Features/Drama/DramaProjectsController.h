#pragma once

#include "Features/Drama/DramaListState.h"
#include "Features/Drama/DramaStore.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class AppState;

/// The drama project list shown among the account pages, without its
/// pixels: what the page shows over the shared store's list, its load,
/// deletion and the way to the create section's drama tab.
class DramaProjectsController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(AppState* appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(DramaStore* store READ store WRITE setStore NOTIFY storeChanged)
    /// Never `SignedOut`: the page is shown only to someone signed in.
    Q_PROPERTY(DramaListState::Content content READ content NOTIFY contentChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY contentChanged)
    /// The project whose board is open; empty for none.
    Q_PROPERTY(QString openTarget READ openTarget WRITE setOpenTarget NOTIFY openTargetChanged)

public:
    explicit DramaProjectsController(QObject* parent = nullptr);
    ~DramaProjectsController() override;

    [[nodiscard]] AppState* appState() const { return m_appState; }
    void setAppState(AppState* appState);
    [[nodiscard]] DramaStore* store() const { return m_store; }
    void setStore(DramaStore* store);
    [[nodiscard]] DramaListState::Content content() const { return m_listState.content(); }
    [[nodiscard]] QString errorText() const { return m_listState.errorText(); }
    [[nodiscard]] QString openTarget() const { return m_openTarget; }
    void setOpenTarget(const QString& id);

    /// Loads the store's list when someone is signed in (each showing).
    Q_INVOKABLE void start();
    /// "去创作": the create section on its drama tab.
    Q_INVOKABLE void goCreate();
    /// "删除项目", without a question: the store reports the outcome.
    Q_INVOKABLE void deleteProject(const QString& id);

Q_SIGNALS:
    void appStateChanged();
    void storeChanged();
    void contentChanged();
    void openTargetChanged();

private:
    QPointer<AppState> m_appState;
    QPointer<DramaStore> m_store;
    QString m_openTarget;
    DramaListState m_listState;
};
