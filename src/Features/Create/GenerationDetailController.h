#pragma once

#include "Core/Media/SaveToFile.h"
#include "Shared/APIModels/Jobs.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

class AppState;
class CreateDraft;
class GenerationStore;
class QNetworkAccessManager;

/// The logic of the detail sheet of one image job: what it shows, which
/// actions are open, and the actions themselves (save to a file, share,
/// replicate into the draft, edit the picture, publish, delete).
///
/// The actions run on after the sheet has closed: their toasts, store and
/// draft changes and navigation still happen; only the sheet's own state is
/// left alone once the controller is gone.
class GenerationDetailController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    /// The job shown (a Generation), as the presenter hands it over.
    Q_PROPERTY(QVariant gen READ genValue WRITE setGenValue NOTIFY genChanged)
    Q_PROPERTY(AppState* appState READ appState WRITE setAppState NOTIFY environmentChanged)
    Q_PROPERTY(CreateDraft* draft READ draft WRITE setDraft NOTIFY environmentChanged)
    Q_PROPERTY(GenerationStore* store READ store WRITE setStore NOTIFY environmentChanged)

    Q_PROPERTY(QString prompt READ prompt NOTIFY genChanged)
    Q_PROPERTY(bool isActive READ isActive NOTIFY genChanged)
    Q_PROPERTY(bool isDemo READ isDemo NOTIFY genChanged)
    Q_PROPERTY(double aspectRatio READ aspectRatio NOTIFY genChanged)
    Q_PROPERTY(PagerMode pagerMode READ pagerMode NOTIFY genChanged)
    /// "成像中…" while the job is active, else "暂无图片" (for a pager without pictures).
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY genChanged)
    /// One URL per entry of the job's images; an empty URL where an entry has no location.
    Q_PROPERTY(QList<QUrl> imageUrls READ imageUrls NOTIFY genChanged)
    /// [{label, value}] in display order.
    Q_PROPERTY(QVariantList metaRows READ metaRows NOTIFY genChanged)
    Q_PROPERTY(bool showsPublishRow READ showsPublishRow NOTIFY genChanged)

    Q_PROPERTY(
        int selectedImageIndex READ selectedImageIndex WRITE setSelectedImageIndex NOTIFY selectedImageIndexChanged)
    /// Location of the picture on show; empty when it has none.
    Q_PROPERTY(QUrl currentImageUrl READ currentImageUrl NOTIFY selectedImageIndexChanged)

    Q_PROPERTY(SaveToFile::State saveState READ saveState NOTIFY saveStateChanged)
    Q_PROPERTY(QString saveTitle READ saveTitle NOTIFY saveStateChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY genChanged)
    Q_PROPERTY(bool canShare READ canShare NOTIFY selectedImageIndexChanged)
    Q_PROPERTY(bool editLoading READ editLoading NOTIFY editLoadingChanged)
    Q_PROPERTY(QString editTitle READ editTitle NOTIFY editLoadingChanged)
    Q_PROPERTY(bool canEdit READ canEdit NOTIFY editLoadingChanged)
    Q_PROPERTY(bool canDelete READ canDelete NOTIFY genChanged)
    /// Position of the publish switch.
    Q_PROPERTY(bool published READ published NOTIFY publishedChanged)
    Q_PROPERTY(bool publishBusy READ publishBusy NOTIFY publishBusyChanged)
    Q_PROPERTY(bool publishEnabled READ publishEnabled NOTIFY publishBusyChanged)

public:
    enum class PagerMode {
        Images, ///< the job's pictures, zoomable, with a strip when there are two or more
        DemoPlaceholder, ///< a demo job without pictures: placeholder art at the job's aspect ratio
        Empty, ///< a box with `emptyText`
    };
    Q_ENUM(PagerMode)

    using SaveState = SaveToFile::State;

    static const QString editDownloadFailedText;
    static const QString editPrepareFailedText;
    static const QString editStartedText;
    static const QString publishedText;
    static const QString unpublishedText;
    static const QString publishFailedText;
    static const QString deleteFailedText;

    explicit GenerationDetailController(QObject* parent = nullptr);
    ~GenerationDetailController() override;

    [[nodiscard]] const Generation& generation() const { return m_gen; }
    void setGeneration(const Generation& gen);
    [[nodiscard]] QVariant genValue() const { return QVariant::fromValue(m_gen); }
    void setGenValue(const QVariant& value);

    [[nodiscard]] AppState* appState() const { return m_appState; }
    void setAppState(AppState* appState);
    [[nodiscard]] CreateDraft* draft() const { return m_draft; }
    void setDraft(CreateDraft* draft);
    [[nodiscard]] GenerationStore* store() const { return m_store; }
    void setStore(GenerationStore* store);

    [[nodiscard]] QString prompt() const { return m_gen.prompt; }
    [[nodiscard]] bool isActive() const;
    [[nodiscard]] bool isSucceeded() const;
    [[nodiscard]] bool isDemo() const { return m_gen.demo.value_or(false); }
    [[nodiscard]] double aspectRatio() const { return m_gen.aspectRatio(); }
    [[nodiscard]] PagerMode pagerMode() const;
    [[nodiscard]] QString emptyText() const;
    [[nodiscard]] QList<QUrl> imageUrls() const;
    [[nodiscard]] QVariantList metaRows() const;
    [[nodiscard]] bool showsPublishRow() const { return !isActive(); }

    [[nodiscard]] int selectedImageIndex() const { return m_selectedImageIndex; }
    void setSelectedImageIndex(int index);
    [[nodiscard]] QUrl currentImageUrl() const;

    [[nodiscard]] SaveState saveState() const { return m_saveState; }
    [[nodiscard]] QString saveTitle() const;
    [[nodiscard]] QString saveFailureMessage() const { return m_saveFailure; }
    [[nodiscard]] bool canSave() const;
    [[nodiscard]] bool canShare() const { return currentImageUrl().isValid(); }
    [[nodiscard]] bool editLoading() const { return m_editLoading; }
    [[nodiscard]] QString editTitle() const;
    [[nodiscard]] bool canEdit() const;
    [[nodiscard]] bool canDelete() const { return !isActive(); }
    [[nodiscard]] bool published() const { return m_published; }
    [[nodiscard]] bool publishBusy() const { return m_publishBusy; }
    [[nodiscard]] bool publishEnabled() const { return !m_publishBusy && isSucceeded(); }

    /// The first time the publish row shows, the switch takes the job's `isPublic`.
    Q_INVOKABLE void syncPublished();

    // Actions for the view; each starts its task and returns.
    Q_INVOKABLE void save();
    Q_INVOKABLE void replicate();
    Q_INVOKABLE void edit();
    Q_INVOKABLE void togglePublish(bool value);
    /// The confirmed "删除".
    Q_INVOKABLE void deleteConfirmed();

    // The tasks themselves; none throws.
    QCoro::Task<> saveToAlbum();
    QCoro::Task<> startEdit();
    QCoro::Task<> runTogglePublish(bool value);
    QCoro::Task<> runDelete();

    /// The network manager of picture downloads (one per process).
    static QNetworkAccessManager* downloadManager();

Q_SIGNALS:
    void genChanged();
    void environmentChanged();
    void selectedImageIndexChanged();
    void saveStateChanged();
    void editLoadingChanged();
    void publishedChanged();
    void publishBusyChanged();
    /// The sheet should close.
    void dismissRequested();

private:
    void setSaveState(SaveState state, const QString& failure = {});
    void setEditLoading(bool on);
    void setPublished(bool on);
    void setPublishBusy(bool on);
    void goToImageCreation() const;

    Generation m_gen;
    QPointer<AppState> m_appState;
    QPointer<CreateDraft> m_draft;
    QPointer<GenerationStore> m_store;
    int m_selectedImageIndex = 0;
    SaveState m_saveState = SaveState::Idle;
    QString m_saveFailure;
    bool m_editLoading = false;
    bool m_published = false;
    bool m_publishBusy = false;
    bool m_publishSynced = false;
};
