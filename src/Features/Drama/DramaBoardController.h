#pragma once

#include "Features/Drama/DramaShotListModel.h"
#include "Shared/APIModels/Drama.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

class AppState;
class DramaStore;

/// A question asked before an action that spends credits or composes the
/// episode. Without a shot, a frame or video question is about a batch.
struct DramaConfirm {
    enum class Kind { Frame, Video, Compose };

    QUuid id;
    Kind kind = Kind::Frame;
    std::optional<DramaShot> shot;
    QString title;
    QString body;
};

/// What the player sheet plays. Without an address, or for demo media, the
/// sheet shows its placeholder and plays nothing.
struct DramaPlayItem {
    QUuid id;
    QUrl url;
    bool demoMarker = false;
    QString title;
    QString placeholderPrompt;

    [[nodiscard]] QVariantMap toMap() const;
};

/// The board of one drama project without its pixels: the header card's
/// lines and enabled states, the shot grid's model, the questions before
/// renders, batches and composition, and which sheet or alert is up.
///
/// The board opens its project in the store while it is on screen and closes
/// it when it leaves (popped, or its tab or section hidden). Work started
/// from it (renders, edits, deletion) is the store's and runs to its end even
/// when the board has gone, credit refresh included.
class DramaBoardController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(AppState* appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(DramaStore* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(QString projectID READ projectID WRITE setProjectID NOTIFY projectIDChanged)
    /// Bound to whether the board is on screen: true opens the project, false closes it.
    Q_PROPERTY(bool onScreen READ onScreen WRITE setOnScreen NOTIFY onScreenChanged)
    Q_PROPERTY(DramaShotListModel* shots READ shots CONSTANT)

    Q_PROPERTY(QString title READ title NOTIFY boardChanged)
    Q_PROPERTY(Content content READ content NOTIFY boardChanged)
    Q_PROPERTY(QString statusLabel READ statusLabel NOTIFY boardChanged)
    Q_PROPERTY(bool statusDone READ statusDone NOTIFY boardChanged)
    Q_PROPERTY(QString countsText READ countsText NOTIFY boardChanged)
    /// Null without a synopsis or with an empty one.
    Q_PROPERTY(QVariant synopsis READ synopsis NOTIFY boardChanged)
    /// Empty while nothing remains to render.
    Q_PROPERTY(QString estimateText READ estimateText NOTIFY boardChanged)
    Q_PROPERTY(bool hasBatch READ hasBatch NOTIFY boardChanged)
    Q_PROPERTY(QString batchText READ batchText NOTIFY boardChanged)
    Q_PROPERTY(double batchProgress READ batchProgress NOTIFY boardChanged)
    Q_PROPERTY(bool showStop READ showStop NOTIFY boardChanged)
    Q_PROPERTY(bool actionsEnabled READ actionsEnabled NOTIFY boardChanged)
    Q_PROPERTY(bool composeEnabled READ composeEnabled NOTIFY boardChanged)
    Q_PROPERTY(bool composing READ composing NOTIFY boardChanged)
    Q_PROPERTY(bool allVideoDone READ allVideoDone NOTIFY boardChanged)
    Q_PROPERTY(bool showPlay READ showPlay NOTIFY boardChanged)
    Q_PROPERTY(bool showHint READ showHint NOTIFY boardChanged)
    Q_PROPERTY(bool emptyBoard READ emptyBoard NOTIFY boardChanged)
    /// The length a new shot is offered: the project's, or 6.
    Q_PROPERTY(qint64 newShotEpisodeSec READ newShotEpisodeSec NOTIFY boardChanged)

    Q_PROPERTY(bool hasConfirm READ hasConfirm NOTIFY confirmChanged)
    Q_PROPERTY(QString confirmTitle READ confirmTitle NOTIFY confirmChanged)
    Q_PROPERTY(QString confirmBody READ confirmBody NOTIFY confirmChanged)
    /// {id, url, demoMarker, title, placeholderPrompt}, or null.
    Q_PROPERTY(QVariant playItem READ playItemValue NOTIFY playItemChanged)
    /// The shot (DramaShot) whose frame is previewed, or null.
    Q_PROPERTY(QVariant previewShot READ previewShotValue NOTIFY previewShotChanged)
    Q_PROPERTY(bool showNewShot READ showNewShot NOTIFY editorChanged)
    /// The shot (DramaShot) being edited, or null.
    Q_PROPERTY(QVariant editingShot READ editingShotValue NOTIFY editorChanged)
    /// The shot (DramaShot) the delete question is about, or null.
    Q_PROPERTY(QVariant deleteShotTarget READ deleteShotTargetValue NOTIFY deleteShotTargetChanged)
    Q_PROPERTY(bool confirmDeleteProject READ confirmDeleteProject NOTIFY confirmDeleteProjectChanged)

public:
    /// What the page shows: the board once the project is in.
    enum class Content { Loading, Failed, Board };
    Q_ENUM(Content)

    static constexpr qint64 defaultShotSeconds = 6;

    explicit DramaBoardController(QObject* parent = nullptr);
    ~DramaBoardController() override;

    [[nodiscard]] AppState* appState() const { return m_appState; }
    void setAppState(AppState* appState);
    [[nodiscard]] DramaStore* store() const { return m_store; }
    void setStore(DramaStore* store);
    [[nodiscard]] QString projectID() const { return m_projectID; }
    void setProjectID(const QString& id);
    [[nodiscard]] bool onScreen() const { return m_onScreen; }
    void setOnScreen(bool on);
    [[nodiscard]] DramaShotListModel* shots() { return &m_shots; }

    [[nodiscard]] QString title() const;
    [[nodiscard]] Content content() const;
    [[nodiscard]] QString statusLabel() const;
    [[nodiscard]] bool statusDone() const;
    [[nodiscard]] QString countsText() const;
    [[nodiscard]] QVariant synopsis() const;
    [[nodiscard]] QString estimateText() const;
    [[nodiscard]] bool hasBatch() const;
    [[nodiscard]] QString batchText() const;
    [[nodiscard]] double batchProgress() const;
    [[nodiscard]] bool showStop() const;
    [[nodiscard]] bool actionsEnabled() const;
    [[nodiscard]] bool composeEnabled() const;
    [[nodiscard]] bool composing() const;
    [[nodiscard]] bool allVideoDone() const;
    [[nodiscard]] bool showPlay() const;
    [[nodiscard]] bool showHint() const;
    [[nodiscard]] bool emptyBoard() const;
    [[nodiscard]] qint64 newShotEpisodeSec() const;

    [[nodiscard]] const std::optional<DramaConfirm>& confirm() const { return m_confirm; }
    [[nodiscard]] bool hasConfirm() const { return m_confirm.has_value(); }
    [[nodiscard]] QString confirmTitle() const { return m_confirm ? m_confirm->title : QString(); }
    [[nodiscard]] QString confirmBody() const { return m_confirm ? m_confirm->body : QString(); }
    [[nodiscard]] const std::optional<DramaPlayItem>& playItem() const { return m_playItem; }
    [[nodiscard]] QVariant playItemValue() const;
    [[nodiscard]] const std::optional<DramaShot>& previewShot() const { return m_previewShot; }
    [[nodiscard]] QVariant previewShotValue() const;
    [[nodiscard]] bool showNewShot() const { return m_showNewShot; }
    [[nodiscard]] const std::optional<DramaShot>& editingShot() const { return m_editingShot; }
    [[nodiscard]] QVariant editingShotValue() const;
    [[nodiscard]] QVariant deleteShotTargetValue() const;
    [[nodiscard]] bool confirmDeleteProject() const { return m_confirmDeleteProject; }

    // Questions before spending credits.
    Q_INVOKABLE void askRenderFrame(const DramaShot& shot);
    Q_INVOKABLE void askRenderVideo(const DramaShot& shot);
    /// The batches and the composition ask about the project the board shows.
    Q_INVOKABLE void askBatchFrames();
    Q_INVOKABLE void askBatchVideos();
    Q_INVOKABLE void askCompose();
    /// "确定": starts what the pending question is about.
    Q_INVOKABLE void runConfirm();
    /// The question closed, whichever way.
    Q_INVOKABLE void dismissConfirm();

    // What a tap opens.
    Q_INVOKABLE void tapFrame(const DramaShot& shot);
    Q_INVOKABLE void playEpisode();
    Q_INVOKABLE void closePlayer();
    Q_INVOKABLE void closePreview();

    // Shot edits.
    Q_INVOKABLE void openNewShot();
    Q_INVOKABLE void editShot(const DramaShot& shot);
    Q_INVOKABLE void closeEditor();
    /// The editor saved: a new shot (its length is the project's) or the shot being edited.
    Q_INVOKABLE void saveShot(const QString& sceneDesc, const QString& dialogue, qint64 durationSec);
    Q_INVOKABLE void moveShot(const DramaShot& shot, qint64 delta);
    Q_INVOKABLE void askDeleteShot(const DramaShot& shot);
    Q_INVOKABLE void deleteShot();
    Q_INVOKABLE void dismissDeleteShot();
    Q_INVOKABLE void askDeleteProject();
    Q_INVOKABLE void deleteProject();
    Q_INVOKABLE void dismissDeleteProject();
    /// "停止".
    Q_INVOKABLE void stopBatch();

    /// Brings the credit balance up to date after a charged action; nothing in
    /// demo mode, and a failure is ignored.
    static QCoro::Task<> refreshCredits(QPointer<AppState> appState);

Q_SIGNALS:
    void appStateChanged();
    void storeChanged();
    void projectIDChanged();
    void onScreenChanged();
    void boardChanged();
    void confirmChanged();
    void playItemChanged();
    void previewShotChanged();
    void editorChanged();
    void deleteShotTargetChanged();
    void confirmDeleteProjectChanged();

private:
    [[nodiscard]] const std::optional<DramaProject>& detail() const;
    [[nodiscard]] QUrl resolve(const std::optional<QString>& location) const;
    void syncShots();
    void setConfirm(std::optional<DramaConfirm> confirm);
    void setPlayItem(std::optional<DramaPlayItem> item);
    void setPreviewShot(std::optional<DramaShot> shot);
    void showToast(const QString& text) const;

    QPointer<AppState> m_appState;
    QPointer<DramaStore> m_store;
    QString m_projectID;
    bool m_onScreen = false;
    DramaShotListModel m_shots;
    std::optional<DramaConfirm> m_confirm;
    std::optional<DramaPlayItem> m_playItem;
    std::optional<DramaShot> m_previewShot;
    bool m_showNewShot = false;
    std::optional<DramaShot> m_editingShot;
    std::optional<DramaShot> m_deleteShotTarget;
    bool m_confirmDeleteProject = false;
};
