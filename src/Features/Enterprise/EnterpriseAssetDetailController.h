#pragma once

#include "Shared/APIModels/Enterprise.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

class AppState;
class CreateDraft;
class EnterpriseStore;
class VideoDraft;

/// The asset detail page without its pixels. The asset is read live from the
/// store's list by id; the copy taken when the page is first shown stays
/// readable (read-only) after the asset has left the list. Replicate, share
/// (the link copied) and remove after confirmation; the page asks to close
/// after a successful replicate and after every removal attempt.
class EnterpriseAssetDetailController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(EnterpriseStore* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(AppState* appState MEMBER m_appState NOTIFY dependenciesChanged)
    Q_PROPERTY(CreateDraft* draft MEMBER m_draft NOTIFY dependenciesChanged)
    Q_PROPERTY(VideoDraft* videoDraft MEMBER m_videoDraft NOTIFY dependenciesChanged)
    Q_PROPERTY(QString assetID READ assetID WRITE setAssetID NOTIFY assetChanged)

    Q_PROPERTY(State state READ state NOTIFY assetChanged)
    Q_PROPERTY(QString title READ title NOTIFY assetChanged)
    Q_PROPERTY(bool isVideo READ isVideo NOTIFY assetChanged)
    Q_PROPERTY(QString kindLabel READ kindLabel NOTIFY assetChanged)
    Q_PROPERTY(QString kindIcon READ kindIcon NOTIFY assetChanged)
    Q_PROPERTY(QString ownerText READ ownerText NOTIFY assetChanged)
    Q_PROPERTY(QString timeText READ timeText NOTIFY assetChanged)
    /// Null when no prompt card is shown.
    Q_PROPERTY(QVariant prompt READ prompt NOTIFY assetChanged)
    /// "引擎：…", or "" when the asset names no engine.
    Q_PROPERTY(QString engineText READ engineText NOTIFY assetChanged)
    Q_PROPERTY(QUrl resultUrl READ resultUrl NOTIFY assetChanged)
    Q_PROPERTY(QUrl posterUrl READ posterUrl NOTIFY assetChanged)
    Q_PROPERTY(bool canDelete READ canDelete NOTIFY assetChanged)
    Q_PROPERTY(QString readOnlyBanner READ readOnlyBanner CONSTANT)
    Q_PROPERTY(QString goneText READ goneText CONSTANT)

    Q_PROPERTY(bool replicating READ replicating NOTIFY busyChanged)
    Q_PROPERTY(QString replicateTitle READ replicateTitle NOTIFY busyChanged)
    Q_PROPERTY(bool replicateEnabled READ replicateEnabled NOTIFY busyChanged)
    Q_PROPERTY(QString removeTitle READ removeTitle NOTIFY busyChanged)
    Q_PROPERTY(bool removeEnabled READ removeEnabled NOTIFY busyChanged)
    Q_PROPERTY(bool confirmingRemove READ confirmingRemove NOTIFY confirmingRemoveChanged)
    /// Whether the video player exists now (made on the first tap, dropped when the page goes).
    Q_PROPERTY(bool playerActive READ playerActive NOTIFY playerActiveChanged)

public:
    enum State { Live, Snapshot, Gone };
    Q_ENUM(State)

    explicit EnterpriseAssetDetailController(QObject* parent = nullptr);
    ~EnterpriseAssetDetailController() override;

    [[nodiscard]] EnterpriseStore* store() const { return m_store; }
    void setStore(EnterpriseStore* store);
    void setDependencies(AppState* appState, CreateDraft* draft, VideoDraft* videoDraft);
    [[nodiscard]] QString assetID() const { return m_assetID; }
    void setAssetID(const QString& id);

    [[nodiscard]] State state() const;
    /// The asset shown: the live one, else the snapshot.
    [[nodiscard]] const OrgAsset* shown() const;
    [[nodiscard]] QString title() const;
    [[nodiscard]] bool isVideo() const;
    [[nodiscard]] QString kindLabel() const;
    [[nodiscard]] QString kindIcon() const;
    [[nodiscard]] QString ownerText() const;
    [[nodiscard]] QString timeText() const;
    [[nodiscard]] QVariant prompt() const;
    [[nodiscard]] QString engineText() const;
    [[nodiscard]] QUrl resultUrl() const;
    [[nodiscard]] QUrl posterUrl() const;
    [[nodiscard]] bool canDelete() const;
    [[nodiscard]] static QString readOnlyBanner()
    {
        return QStringLiteral("该素材已被移出企业空间，以下为留存快照（只读）");
    }
    [[nodiscard]] static QString goneText() { return QStringLiteral("素材已不在企业空间中"); }

    [[nodiscard]] bool replicating() const { return m_replicating; }
    [[nodiscard]] QString replicateTitle() const;
    [[nodiscard]] bool replicateEnabled() const;
    [[nodiscard]] QString removeTitle() const;
    [[nodiscard]] bool removeEnabled() const;
    [[nodiscard]] bool confirmingRemove() const { return m_confirmingRemove; }
    [[nodiscard]] bool playerActive() const { return m_playerActive; }

    /// The page came on screen: the first time, the asset is copied as it is now.
    Q_INVOKABLE void pageShown();
    /// The page left the screen: the player goes.
    Q_INVOKABLE void pageHidden();
    /// A tap on the video preview: the player is made once, for a result address.
    Q_INVOKABLE void play();
    /// "复刻": runs apart from the page; `closeRequested` when it filled a draft.
    Q_INVOKABLE void replicate();
    /// "分享": the result's link on the clipboard.
    Q_INVOKABLE void shareLink();
    Q_INVOKABLE void requestRemove();
    Q_INVOKABLE void cancelRemove();
    /// "移出" in the confirmation: removes, then asks to close whatever the outcome.
    Q_INVOKABLE void confirmRemove();

Q_SIGNALS:
    void storeChanged();
    void dependenciesChanged();
    void assetChanged();
    void busyChanged();
    void confirmingRemoveChanged();
    void playerActiveChanged();
    void closeRequested();

private:
    [[nodiscard]] const OrgAsset* live() const;
    void setReplicating(bool on);
    void setPlayerActive(bool on);

    QPointer<EnterpriseStore> m_store;
    // Process-wide objects: the application owns them for the life of the process.
    AppState* m_appState = nullptr;
    CreateDraft* m_draft = nullptr;
    VideoDraft* m_videoDraft = nullptr;
    QList<QMetaObject::Connection> m_storeConnections;
    QString m_assetID;
    std::optional<OrgAsset> m_snapshot;
    bool m_shownOnce = false;
    bool m_replicating = false;
    bool m_confirmingRemove = false;
    bool m_playerActive = false;
};
