#pragma once

#include "Features/Video/VideoPageRules.h"
#include "Shared/APIModels/Jobs.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

class VideoPageController;

/// Which job of the video page is on the stage: the user's choice on the
/// film strip, a job that has just succeeded taking the stage over, the reset
/// when the page is left, and the detail sheet a tap on a finished job opens.
class VideoStageSelection : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the video page's controller")
    Q_PROPERTY(QVariant selectedTaskID READ selectedTaskIDValue NOTIFY selectionChanged)
    /// The job on the stage (a videoTask), null for an empty list.
    Q_PROPERTY(QVariant currentTask READ currentTaskValue NOTIFY currentTaskChanged)
    Q_PROPERTY(VideoStageState::State stageState READ stageState NOTIFY currentTaskChanged)
    Q_PROPERTY(bool showActionBar READ showActionBar NOTIFY currentTaskChanged)
    Q_PROPERTY(QUrl currentVideoUrl READ currentVideoUrl NOTIFY currentTaskChanged)
    /// The job whose detail sheet is open (a videoTask), or null.
    Q_PROPERTY(QVariant detailTask READ detailTaskValue WRITE setDetailTaskValue NOTIFY detailTaskChanged)

public:
    explicit VideoStageSelection(VideoPageController& page);
    ~VideoStageSelection() override;

    /// The stage in an area of `width` × `height`, shaped like the current job.
    Q_INVOKABLE [[nodiscard]] QSizeF stageSize(double width, double height) const;

    [[nodiscard]] const std::optional<QString>& selectedTaskID() const { return m_selected; }
    [[nodiscard]] QVariant selectedTaskIDValue() const;
    [[nodiscard]] std::optional<VideoTask> currentTask() const;
    [[nodiscard]] QVariant currentTaskValue() const;
    [[nodiscard]] VideoStageState::State stageState() const;
    [[nodiscard]] bool showActionBar() const;
    [[nodiscard]] QUrl currentVideoUrl() const;
    [[nodiscard]] const std::optional<VideoTask>& detailTask() const { return m_detailTask; }
    [[nodiscard]] QVariant detailTaskValue() const;
    void setDetailTaskValue(const QVariant& value);
    Q_INVOKABLE void closeDetail() { setDetailTaskValue({}); }

    /// A tap on a strip tile: selects the job; a finished one opens its detail sheet.
    Q_INVOKABLE void tileTapped(const QString& id);
    Q_INVOKABLE void resetSessionStage();
    void select(const std::optional<QString>& id);
    /// The start of the page: the first job is chosen when nothing is.
    void selectFirstIfNone();

    /// The page's job store or application state changed.
    void wireStore();
    void wireAppState();

Q_SIGNALS:
    void selectionChanged();
    void currentTaskChanged();
    void detailTaskChanged();

private:
    void fullUpdate();
    void rowsChanged(int first, int last);
    [[nodiscard]] QList<VideoPage::Row> rowsOfStore() const;

    VideoPageController& m_page;
    QList<QMetaObject::Connection> m_storeConnections;
    QList<QMetaObject::Connection> m_appStateConnections;
    std::optional<QString> m_selected;
    /// The list as the selection rule last saw it, row by row.
    QList<VideoPage::Row> m_rows;
    std::optional<VideoTask> m_detailTask;
};
