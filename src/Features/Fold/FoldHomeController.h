#pragma once

#include "Core/State/SectionRefresh.h"
#include "Core/State/SignInWatch.h"
#include "Shared/APIModels/Fold.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class AppState;
class FoldStore;

/// The fold tab's project list: which of its five contents shows, the cards'
/// texts, the create button, the delete confirmation and the automatic
/// opening of a project just created. It loads the list when the page is
/// shown and when a user signs in, and reloads it on the window's refresh
/// command while it is registered (`SectionRefresh`).
class FoldHomeController : public QObject, public SectionReloader
{
    Q_OBJECT
    Q_INTERFACES(SectionReloader)
    QML_ELEMENT
    Q_PROPERTY(AppState* appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(FoldStore* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(Content content READ content NOTIFY contentChanged)
    /// The failed load's text (content `LoadFailed`).
    Q_PROPERTY(QString errorText READ errorText NOTIFY contentChanged)
    /// One map per project, in the store's order (see `card`).
    Q_PROPERTY(QVariantList cards READ cards NOTIFY cardsChanged)
    Q_PROPERTY(bool confirmingDelete READ confirmingDelete NOTIFY deleteTargetChanged)
    /// Id of the project whose page is open; empty when none.
    Q_PROPERTY(QString openTarget READ openTarget NOTIFY openTargetChanged)
    Q_PROPERTY(QString signedOutMessage READ signedOutMessage CONSTANT)
    Q_PROPERTY(QString emptyMessage READ emptyMessage CONSTANT)
    Q_PROPERTY(QString emptyMessageHint READ emptyMessageHint CONSTANT)

public:
    enum class Content { SignedOut, FirstLoad, LoadFailed, List, Empty };
    Q_ENUM(Content)

    static const QString signedOutText;
    static const QString signInFirstText;
    static const QString emptyText;
    static const QString emptyHint;
    static const QString untitledText;

    explicit FoldHomeController(QObject* parent = nullptr);

    [[nodiscard]] AppState* appState() const { return m_appState; }
    void setAppState(AppState* appState);
    [[nodiscard]] FoldStore* store() const { return m_store; }
    void setStore(FoldStore* store);

    [[nodiscard]] Content content() const;
    [[nodiscard]] QString errorText() const;
    [[nodiscard]] const QVariantList& cards() const { return m_cards; }
    [[nodiscard]] bool confirmingDelete() const { return m_deleteTarget.has_value(); }
    [[nodiscard]] QString openTarget() const { return m_openTarget; }
    [[nodiscard]] static QString signedOutMessage() { return signedOutText; }
    [[nodiscard]] static QString emptyMessage() { return emptyText; }
    [[nodiscard]] static QString emptyMessageHint() { return emptyHint; }

    /// The texts of one project's card: id, title, panelsText, modeLabel,
    /// statusLabel, done, renderingText (empty: not rendering), timeText
    /// (empty: no time), coverUrl (empty: the placeholder), placeholderSeed,
    /// accessibleLabel.
    [[nodiscard]] static QVariantMap card(const FoldProject& project);

    /// The page came on screen: loads the list when someone is signed in.
    Q_INVOKABLE void pageShown();
    /// The header's create button: true when the sheet may open; signed out
    /// it shows the error toast instead.
    Q_INVOKABLE bool requestCreate();
    /// "重新加载" and the page's refresh action: loads whoever is signed in.
    Q_INVOKABLE void reload();
    /// A card: opens its project.
    Q_INVOKABLE void openProject(const QString& id);
    /// The title a project's page shows (the list's, or "未命名折页").
    Q_INVOKABLE [[nodiscard]] QString titleOf(const QString& id) const;
    /// The project page went back.
    Q_INVOKABLE void projectClosed();
    /// The card's context menu: asks to confirm.
    Q_INVOKABLE void requestDelete(const QString& id);
    Q_INVOKABLE void confirmDelete();
    /// Any other way the confirmation went away.
    Q_INVOKABLE void cancelDelete();

    QCoro::Task<RefreshOutcome> reloadSection() override;

Q_SIGNALS:
    void appStateChanged();
    void storeChanged();
    void contentChanged();
    void cardsChanged();
    void deleteTargetChanged();
    void openTargetChanged();
    /// A project's page should be pushed (a card, or a project just created).
    void projectOpened(const QString& id);

private:
    void rebuildCards();
    void onCreatedProjectID();
    [[nodiscard]] bool signedIn() const;
    [[nodiscard]] bool demo() const;
    void setOpenTarget(const QString& id);

    QPointer<AppState> m_appState;
    QPointer<FoldStore> m_store;
    QList<QMetaObject::Connection> m_storeConnections;
    SignInWatch m_signIn;
    QVariantList m_cards;
    std::optional<QString> m_deleteTarget;
    QString m_openTarget;
};
