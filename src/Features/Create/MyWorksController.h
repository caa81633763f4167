#pragma once

#include "Core/State/AppState.h"
#include "Core/State/CreateDraft.h"
#include "Core/State/GenerationStore.h"
#include "Core/State/VideoDraft.h"
#include "Core/State/VideoStore.h"
#include "Shared/APIModels/Jobs.h"

#include <QPointer>
#include <QSortFilterProxyModel>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class AppState;
class GenerationStore;
class VideoStore;

/// The succeeded jobs of one job store, in the store's order, with what a
/// works tile draws of each. It follows the store row by row: a job that
/// turns "succeeded" is inserted where it stands, without rebuilding the rest.
class SucceededJobsModel : public QSortFilterProxyModel
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    /// Bumped whenever a row comes, goes or changes, for views that read rows through `tileAt`.
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)

public:
    enum class Kind { Images, Videos };
    enum Role {
        /// Image tiles: width over height, held between 0.5 and 2.
        TileAspectRole = Qt::UserRole + 500,
        /// The address to draw, or an empty URL for the placeholder.
        TileSourceRole,
        /// "demo://" media: the placeholder, never loaded.
        TileDemoRole,
        /// Video cards: "5s · 16:9 · 720p".
        ParamLineRole,
    };

    explicit SucceededJobsModel(Kind kind, QObject* parent = nullptr);

    [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    /// The job of `row` as its value type; null outside the list.
    Q_INVOKABLE QVariant jobAt(int row) const;
    /// What a tile draws of `row`: { id, prompt, aspect, source, demo, paramLine }.
    Q_INVOKABLE QVariantMap tileAt(int row) const;
    [[nodiscard]] int revision() const { return m_revision; }

Q_SIGNALS:
    void countChanged();
    void revisionChanged();

protected:
    [[nodiscard]] bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    Kind m_kind;
    // Tells QML bindings that the rows changed; no reply waits on it, so it
    // is no LatestReply.
    int m_revision = 0;
};

/// The works tab without its pixels: the succeeded images and videos of the
/// two job stores, the inner tab, the detail sheet that is open and the
/// refresh when the tab is shown.
class MyWorksController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(AppState* appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(GenerationStore* genStore READ genStore WRITE setGenStore NOTIFY storesChanged)
    Q_PROPERTY(VideoStore* videoStore READ videoStore WRITE setVideoStore NOTIFY storesChanged)
    /// "image" or "video"; anything else is refused.
    Q_PROPERTY(QString tab READ tab WRITE setTab NOTIFY tabChanged)
    /// The drafts the detail sheets work on: the application's.
    Q_PROPERTY(CreateDraft* createDraft READ createDraft WRITE setCreateDraft NOTIFY storesChanged)
    Q_PROPERTY(VideoDraft* videoDraft READ videoDraft WRITE setVideoDraft NOTIFY storesChanged)
    Q_PROPERTY(SucceededJobsModel* images READ images CONSTANT)
    Q_PROPERTY(SucceededJobsModel* videos READ videos CONSTANT)
    /// The image job whose sheet is open (a `Generation`), else null.
    Q_PROPERTY(QVariant detailGen READ detailGenValue NOTIFY detailChanged)
    /// The video job whose sheet is open (a `VideoTask`), else null.
    Q_PROPERTY(QVariant detailTask READ detailTaskValue NOTIFY detailChanged)
    Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)

public:
    static const QString succeededStatus;
    static const QString imageTab;
    static const QString videoTab;

    explicit MyWorksController(QObject* parent = nullptr);
    ~MyWorksController() override;

    [[nodiscard]] AppState* appState() const;
    void setAppState(AppState* appState);
    [[nodiscard]] GenerationStore* genStore() const;
    void setGenStore(GenerationStore* store);
    [[nodiscard]] VideoStore* videoStore() const;
    void setVideoStore(VideoStore* store);
    [[nodiscard]] CreateDraft* createDraft() const { return m_createDraft; }
    void setCreateDraft(CreateDraft* draft);
    [[nodiscard]] VideoDraft* videoDraft() const { return m_videoDraft; }
    void setVideoDraft(VideoDraft* draft);
    [[nodiscard]] QString tab() const { return m_tab; }
    void setTab(const QString& tab);
    [[nodiscard]] SucceededJobsModel* images() const { return m_images; }
    [[nodiscard]] SucceededJobsModel* videos() const { return m_videos; }
    [[nodiscard]] const std::optional<Generation>& detailGen() const { return m_detailGen; }
    [[nodiscard]] const std::optional<VideoTask>& detailTask() const { return m_detailTask; }
    [[nodiscard]] QVariant detailGenValue() const;
    [[nodiscard]] QVariant detailTaskValue() const;
    /// The inner tabs: [{ key, label, icon }] in filter-row order.
    [[nodiscard]] static QVariantList tabs();

    /// Width over height of an image tile: the job's aspect held between 0.5
    /// and 2; 1 when the size says nothing usable.
    [[nodiscard]] static double tileAspect(const Generation& gen);
    /// The picture an image tile loads: `thumbUrl` when the job has one (even
    /// an empty one), else its first image; empty for the placeholder.
    [[nodiscard]] static std::optional<QString> tileLocation(const Generation& gen);
    /// A video card's poster: only `thumbUrl`; none gives the pending poster.
    [[nodiscard]] static std::optional<QString> posterLocation(const VideoTask& task);
    /// "5s · 16:9 · 720p".
    [[nodiscard]] static QString paramLine(const VideoTask& task);

    /// Each time the tab is placed in the window: what its owner did not give
    /// comes from the application object (when there is one), then both
    /// stores reload, images first.
    Q_INVOKABLE void start();
    QCoro::Task<> refreshStores();
    /// Opens the sheet of the job in `row` of the image or the video list.
    Q_INVOKABLE void openImage(int row);
    Q_INVOKABLE void openVideo(int row);
    Q_INVOKABLE void closeImage();
    Q_INVOKABLE void closeVideo();

Q_SIGNALS:
    void appStateChanged();
    void storesChanged();
    void tabChanged();
    void detailChanged();

private:
    QPointer<AppState> m_appState;
    QPointer<GenerationStore> m_genStore;
    QPointer<VideoStore> m_videoStore;
    QPointer<CreateDraft> m_createDraft;
    QPointer<VideoDraft> m_videoDraft;
    QString m_tab = imageTab;
    SucceededJobsModel* m_images;
    SucceededJobsModel* m_videos;
    std::optional<Generation> m_detailGen;
    std::optional<VideoTask> m_detailTask;
};
