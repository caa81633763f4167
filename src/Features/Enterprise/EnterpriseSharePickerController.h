#pragma once

#include <QObject>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

class AppState;
class EnterpriseStore;
class GenerationStore;
class VideoStore;

/// The user's finished works of one job store, as the share picker lists
/// them: images that succeeded with at least one picture, or videos that
/// succeeded with a video address (an empty one counts). It filters the
/// store's own rows, so it follows the store without a copy.
class EnterpriseShareWorksModel : public QSortFilterProxyModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the share picker")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        WorkIdRole = Qt::UserRole + 100,
        /// The thumbnail's address, "" for none: an image's `thumbUrl` when present (even empty), else its first
        /// picture.
        ThumbSourceRole,
        LabelRole,
        IsVideoRole,
    };

    explicit EnterpriseShareWorksModel(QObject* parent = nullptr);

    void setImages(GenerationStore* store);
    void setVideos(VideoStore* store);

    [[nodiscard]] int count() const { return rowCount(); }
    [[nodiscard]] bool isVideo() const { return m_videos != nullptr; }
    [[nodiscard]] QString workId(int row) const;

    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

protected:
    [[nodiscard]] bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QPointer<GenerationStore> m_images;
    QPointer<VideoStore> m_videos;
};

/// The share picker without its pixels: the image / video switcher over the
/// two filtered lists, refreshing each job store only when it is empty
/// (images first), and one share at a time, during which every cell is
/// disabled; `shared` when the share went through (after the store's reload).
class EnterpriseSharePickerController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppState* appState MEMBER m_appState NOTIFY storesChanged)
    Q_PROPERTY(EnterpriseStore* store MEMBER m_store NOTIFY storesChanged)
    Q_PROPERTY(GenerationStore* generationStore READ generationStore WRITE setGenerationStore NOTIFY storesChanged)
    Q_PROPERTY(VideoStore* videoStore READ videoStore WRITE setVideoStore NOTIFY storesChanged)
    /// 0 images, 1 videos.
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY tabChanged)
    Q_PROPERTY(EnterpriseShareWorksModel* works READ works NOTIFY tabChanged)
    Q_PROPERTY(Content content READ content NOTIFY contentChanged)
    Q_PROPERTY(QString emptyIcon READ emptyIcon NOTIFY tabChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY tabChanged)
    Q_PROPERTY(QString emptyHint READ emptyHint CONSTANT)
    /// The work whose share runs, or null.
    Q_PROPERTY(QVariant sharingID READ sharingIDValue NOTIFY sharingIDChanged)

public:
    enum Content { Loading, Empty, Works };
    Q_ENUM(Content)

    explicit EnterpriseSharePickerController(QObject* parent = nullptr);
    ~EnterpriseSharePickerController() override;

    [[nodiscard]] GenerationStore* generationStore() const { return m_generationStore; }
    void setGenerationStore(GenerationStore* store);
    [[nodiscard]] VideoStore* videoStore() const { return m_videoStore; }
    void setVideoStore(VideoStore* store);
    [[nodiscard]] int tab() const { return m_tab; }
    void setTab(int tab);
    [[nodiscard]] EnterpriseShareWorksModel* works() { return m_tab == 1 ? &m_videos : &m_images; }
    [[nodiscard]] EnterpriseShareWorksModel* images() { return &m_images; }
    [[nodiscard]] EnterpriseShareWorksModel* videos() { return &m_videos; }
    [[nodiscard]] Content content() const;
    [[nodiscard]] QString emptyIcon() const { return m_tab == 1 ? QStringLiteral("film") : QStringLiteral("photo"); }
    [[nodiscard]] QString emptyText() const;
    [[nodiscard]] static QString emptyHint() { return QStringLiteral("生成成功的作品才能分享到企业空间"); }
    [[nodiscard]] const std::optional<QString>& sharingID() const { return m_sharingID; }
    [[nodiscard]] QVariant sharingIDValue() const;

    /// The sheet came on screen: an empty image list is loaded, then an empty video list.
    Q_INVOKABLE void sheetShown();
    /// A tap on the cell in `row` of the current list.
    Q_INVOKABLE void shareRow(int row);

Q_SIGNALS:
    void storesChanged();
    void tabChanged();
    void contentChanged();
    void sharingIDChanged();
    void shared();

private:
    void setSharingID(const std::optional<QString>& id);

    AppState* m_appState = nullptr;
    EnterpriseStore* m_store = nullptr;
    QPointer<GenerationStore> m_generationStore;
    QPointer<VideoStore> m_videoStore;
    EnterpriseShareWorksModel m_images;
    EnterpriseShareWorksModel m_videos;
    int m_tab = 0;
    std::optional<QString> m_sharingID;
};
