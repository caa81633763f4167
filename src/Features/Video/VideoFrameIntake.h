#pragma once

#include "Core/Design/ImageEncoding.h"
#include "Features/Create/ReferenceIntake.h" // the picture roads (file, drop, paste) the image page's references take too
#include "Shared/LatestReply.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <variant>

class QMimeData;
class VideoPageController;

/// The video page's first frame by every road: the file panel, a drop and
/// the clipboard. A picture is prepared for upload off the main thread; the
/// last one asked for wins, however the preparations end.
class VideoFrameIntake : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the video page's controller")
    /// The picture asked for last is still being prepared.
    Q_PROPERTY(bool framesProcessing READ framesProcessing NOTIFY framesProcessingChanged)

public:
    /// Prepares picture bytes or a decoded picture for upload.
    using Prepare = std::function<QCoro::Task<std::optional<EncodedImage>>(std::variant<QByteArray, QImage>)>;

    explicit VideoFrameIntake(VideoPageController& page);
    ~VideoFrameIntake() override;

    /// Replaces how pictures are prepared (tests hold preparations back to
    /// finish them out of order).
    void setPrepare(Prepare prepare) { m_prepare = std::move(prepare); }

    [[nodiscard]] bool framesProcessing() const { return m_framesProcessing; }
    /// Prepares picture bytes (or a decoded picture) as the first frame.
    void appendFirstFrame(const std::variant<QByteArray, QImage>& image);
    /// Prepares a picture file as the first frame.
    Q_INVOKABLE void appendFirstFrameFile(const QString& path);
    /// The first-frame box and "文件…": the picture file panel.
    QCoro::Task<> openFirstFramePanel();
    Q_INVOKABLE void startFirstFramePanel();
    /// A drop on the page: only its first item is taken.
    bool handleDrop(const QList<QUrl>& urls, const QByteArray& imageData = {});
    Q_INVOKABLE [[nodiscard]] static bool acceptsDrag(const QList<QUrl>& urls, const QStringList& formats)
    {
        return ReferenceIntake::acceptsDrag(urls, formats);
    }
    /// Ctrl+V: takes the clipboard's first picture item; false (the editor
    /// pastes its text) when it holds none.
    bool pasteCommandFrom(const QMimeData* mime);
    /// The paste-image command: an image file of the clipboard, else its image,
    /// else a note that there is none.
    void pasteFirstFrameFrom(const QMimeData* mime);

Q_SIGNALS:
    void framesProcessingChanged();

private:
    void setFramesProcessing(bool on);
    void frameReady(
        const LatestReply::Ticket& ticket, const std::optional<EncodedImage>& prepared, const QString& failureText);
    QCoro::Task<> runAppendFrame(std::variant<QByteArray, QImage> image);
    QCoro::Task<> runAppendFrameFile(QString path);
    bool takeProvider(const ReferenceIntake::Provider& provider);

    VideoPageController& m_page;
    Prepare m_prepare = &ReferenceIntake::prepare;
    LatestReply m_frames;
    bool m_framesProcessing = false;
};
