#pragma once

#include "Core/State/SectionRefresh.h"
#include "Core/State/SignInWatch.h"
#include "Features/Drama/DramaListState.h"
#include "Features/Drama/DramaPageKit.h"
#include "Features/Drama/DramaStore.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

class AppState;

/// The drama tab's project list without its pixels: which state it shows,
/// the new-project button, the project whose board is open, the delete
/// question, and the reload (the window's refresh command while shown).
///
/// A project the store has just created opens once: its id is taken from the
/// store (cleared there) and becomes `openTarget`.
class DramaHomeController : public QObject, public SectionReloader
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(SectionReloader)

    Q_PROPERTY(AppState* appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(DramaStore* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(DramaListState::Content content READ content NOTIFY contentChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY contentChanged)
    Q_PROPERTY(bool showCreate READ showCreate WRITE setShowCreate NOTIFY showCreateChanged)
    /// Id of the project whose board is pushed; empty for none.
    Q_PROPERTY(QString openTarget READ openTargetID NOTIFY openTargetChanged)
    /// The project the delete question is about (a DramaProject), or null.
    Q_PROPERTY(QVariant deleteTarget READ deleteTargetValue NOTIFY deleteTargetChanged)

public:
    explicit DramaHomeController(QObject* parent = nullptr);
    ~DramaHomeController() override;

    [[nodiscard]] AppState* appState() const { return m_appState; }
    void setAppState(AppState* appState);
    [[nodiscard]] DramaStore* store() const { return m_store; }
    void setStore(DramaStore* store);
    [[nodiscard]] DramaListState::Content content() const { return m_listState.content(); }
    [[nodiscard]] QString errorText() const { return m_listState.errorText(); }
    [[nodiscard]] bool showCreate() const { return m_showCreate; }
    void setShowCreate(bool show);
    [[nodiscard]] const std::optional<DramaOpenTarget>& openTarget() const { return m_openTarget; }
    [[nodiscard]] QString openTargetID() const { return m_openTarget ? m_openTarget->id : QString(); }
    [[nodiscard]] const std::optional<DramaProject>& deleteTarget() const { return m_deleteTarget; }
    [[nodiscard]] QVariant deleteTargetValue() const;

    /// The page came on screen: the price list, then the list when signed in.
    Q_INVOKABLE void start();
    /// "新建项目": the sheet when signed in, else the error toast.
    Q_INVOKABLE void newProject();
    /// "重新加载".
    Q_INVOKABLE void reload();
    /// A card was clicked.
    Q_INVOKABLE void open(const QString& projectID);
    /// The board was left (popped): nothing is open any more.
    Q_INVOKABLE void boardClosed();
    /// "删除项目" in a card's menu: the question.
    Q_INVOKABLE void askDelete(const DramaProject& project);
    /// The question's "删除项目": deletes the asked project.
    Q_INVOKABLE void confirmDelete();
    /// The question closed, whichever way.
    Q_INVOKABLE void dismissDelete();

    QCoro::Task<RefreshOutcome> reloadSection() override;

Q_SIGNALS:
    void appStateChanged();
    void storeChanged();
    void contentChanged();
    void showCreateChanged();
    void openTargetChanged();
    void deleteTargetChanged();

private:
    [[nodiscard]] bool signedIn() const;
    void followSignIn();
    void takeCreatedProject();
    void setOpenTarget(const std::optional<DramaOpenTarget>& target);

    QPointer<AppState> m_appState;
    QPointer<DramaStore> m_store;
    bool m_showCreate = false;
    SignInWatch m_signIn;
    std::optional<DramaOpenTarget> m_openTarget;
    std::optional<DramaProject> m_deleteTarget;
    DramaListState m_listState;
};
