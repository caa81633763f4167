#pragma once

#include "Core/Media/SaveToFile.h"
#include "Shared/APIModels/Jobs.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <exception>
#include <string>

class AppState;
class VideoStore;

/// Saving a finished job's video to a file the user picks: the video is
/// downloaded as "tolven-<id>.mp4" (streamed to disk, readable by the user
/// only, never kept in the HTTP disk cache) into an `ExportFolder` of the
/// save's own, handed to the save panel, and removed with its folder when the
/// save ends, saved, cancelled or failed, or when the program quits first.
namespace VideoExport {

/// A download that failed: the text the user is shown.
class DownloadError : public std::exception
{
public:
    explicit DownloadError(QString text);
    [[nodiscard]] QString description() const { return m_text; }
    [[nodiscard]] const char* what() const noexcept override { return m_what.c_str(); }

private:
    QString m_text;
    std::string m_what;
};

/// Downloads `url` to `path` (mode 0600). Only a 2xx reply is kept; anything
/// else, or a transport failure, throws DownloadError and leaves `path` as it was.
QCoro::Task<> download(QUrl url, QString path);

/// The whole export; returns at once for a job without a video address.
/// Throws DownloadError or PhotoSaver::SaveError (a closed panel is `Cancelled`).
QCoro::Task<> saveVideoToAlbum(VideoTask task);

} // namespace VideoExport

/// The save and delete actions of one shown job, shared by the stage's action
/// bar and the detail sheet. The save state is kept per job, so a job shown
/// after another starts at "保存" while a save of the first goes on.
class VideoJobActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant task READ taskValue WRITE setTaskValue NOTIFY taskChanged)
    Q_PROPERTY(AppState* appState MEMBER m_appState NOTIFY dependenciesChanged)
    Q_PROPERTY(QObject* store READ storeObject WRITE setStoreObject NOTIFY dependenciesChanged)
    Q_PROPERTY(SaveToFile::State saveState READ saveState NOTIFY saveStateChanged)
    Q_PROPERTY(QString saveTitle READ saveTitle NOTIFY saveStateChanged)
    Q_PROPERTY(bool saveEnabled READ saveEnabled NOTIFY saveStateChanged)
    /// Save and share are offered: a succeeded job with a video address.
    Q_PROPERTY(bool canExport READ canExport NOTIFY taskChanged)
    Q_PROPERTY(QUrl videoUrl READ videoUrl NOTIFY taskChanged)
    Q_PROPERTY(bool showDeleteConfirm READ showDeleteConfirm WRITE setShowDeleteConfirm NOTIFY showDeleteConfirmChanged)

public:
    using SaveState = SaveToFile::State;

    explicit VideoJobActions(QObject* parent = nullptr);
    ~VideoJobActions() override;

    [[nodiscard]] static QString titleFor(SaveState state);

    [[nodiscard]] const std::optional<VideoTask>& task() const { return m_task; }
    void setTask(const std::optional<VideoTask>& task);
    [[nodiscard]] QVariant taskValue() const;
    void setTaskValue(const QVariant& value);
    [[nodiscard]] QObject* storeObject() const;
    void setStoreObject(QObject* store);
    void setStore(VideoStore* store);
    void setAppState(AppState* appState);

    [[nodiscard]] SaveState saveState() const;
    [[nodiscard]] QString saveTitle() const { return titleFor(saveState()); }
    [[nodiscard]] bool saveEnabled() const;
    [[nodiscard]] bool canExport() const;
    [[nodiscard]] QUrl videoUrl() const;
    [[nodiscard]] bool showDeleteConfirm() const { return m_showDeleteConfirm; }
    void setShowDeleteConfirm(bool on);

    /// Saves the shown job's video; nothing while it cannot be saved.
    QCoro::Task<> save();
    Q_INVOKABLE void startSave();
    /// Deletes the shown job; `deleted` follows a success.
    QCoro::Task<> deleteJob();
    Q_INVOKABLE void confirmDelete();

Q_SIGNALS:
    void taskChanged();
    void dependenciesChanged();
    void saveStateChanged();
    void showDeleteConfirmChanged();
    void deleted();
    /// A save or delete ended (tests and drivers).
    void actionFinished();

private:
    void setStateFor(const QString& id, SaveState state);

    std::optional<VideoTask> m_task;
    QPointer<AppState> m_appState;
    QPointer<VideoStore> m_store;
    QHash<QString, SaveState> m_states;
    bool m_showDeleteConfirm = false;
};
