#pragma once

#include "Shared/APIModels/Jobs.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class AppState;
class VideoDraft;
class VideoStore;

/// The video detail sheet: a copy of one job, its rows, the publish switch
/// and the re-edit that loads the job back into the video page.
class VideoDetailController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant task READ taskValue WRITE setTaskValue NOTIFY taskChanged)
    Q_PROPERTY(AppState* appState MEMBER m_appState NOTIFY dependenciesChanged)
    Q_PROPERTY(VideoDraft* draft MEMBER m_draft NOTIFY dependenciesChanged)
    Q_PROPERTY(QObject* store READ storeObject WRITE setStoreObject NOTIFY dependenciesChanged)
    /// [{label, value}] in order.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY taskChanged)
    Q_PROPERTY(bool isActive READ isActive NOTIFY taskChanged)
    Q_PROPERTY(bool isDone READ isDone NOTIFY taskChanged)
    Q_PROPERTY(bool published READ published NOTIFY publishChanged)
    Q_PROPERTY(bool publishBusy READ publishBusy NOTIFY publishChanged)
    Q_PROPERTY(bool editLoading READ editLoading NOTIFY editLoadingChanged)

public:
    static const QString publishedText;
    static const QString unpublishedText;

    explicit VideoDetailController(QObject* parent = nullptr);

    [[nodiscard]] const std::optional<VideoTask>& task() const { return m_task; }
    void setTask(const std::optional<VideoTask>& task);
    [[nodiscard]] QVariant taskValue() const;
    void setTaskValue(const QVariant& value);
    [[nodiscard]] QObject* storeObject() const;
    void setStoreObject(QObject* store);
    void setStore(VideoStore* store);
    void setAppState(AppState* appState) { m_appState = appState; }
    void setDraft(VideoDraft* draft) { m_draft = draft; }

    [[nodiscard]] QVariantList rows() const;
    [[nodiscard]] bool isActive() const;
    [[nodiscard]] bool isDone() const;
    [[nodiscard]] bool published() const { return m_published; }
    [[nodiscard]] bool publishBusy() const { return m_publishBusy; }
    [[nodiscard]] bool editLoading() const { return m_editLoading; }

    QCoro::Task<> togglePublish(bool value);
    Q_INVOKABLE void startTogglePublish(bool value);
    /// Loads the job's prompt, parameters and poster (as the first frame)
    /// into the draft, shows the video tab and asks the sheet to close.
    QCoro::Task<> startEdit();
    Q_INVOKABLE void startEditing();

Q_SIGNALS:
    void taskChanged();
    void dependenciesChanged();
    void publishChanged();
    void editLoadingChanged();
    void dismissRequested();
    void publishFinished();
    void editFinished();

private:
    void setPublishBusy(bool on);
    void setEditLoading(bool on);
    /// The job's poster, fetched and prepared as a first frame; nothing when
    /// it has none or it cannot be had.
    static QCoro::Task<std::optional<QByteArray>> posterFrame(VideoTask task);

    std::optional<VideoTask> m_task;
    QPointer<AppState> m_appState;
    QPointer<VideoDraft> m_draft;
    QPointer<VideoStore> m_store;
    bool m_published = false;
    bool m_publishBusy = false;
    bool m_editLoading = false;
};
