#pragma once

#include "Shared/LatestReply.h"

#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class QNetworkReply;

/// Draws a remote picture as a thumbnail no larger than `targetPixels`,
/// through the process-wide thumbnail cache. It loads when it comes into a
/// window and whenever `url` changes; leaving the window or a newer `url`
/// cancels the load and leaves the phase as it was. The previous picture
/// stays until a new load ends.
class NRThumbView : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QUrl url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(qreal targetPixels READ targetPixels WRITE setTargetPixels NOTIFY targetPixelsChanged)
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(FillMode fillMode READ fillMode WRITE setFillMode NOTIFY fillModeChanged)
    Q_PROPERTY(QSize imageSize READ imageSize NOTIFY phaseChanged)
    /// False: the picture neither comes from nor goes to the thumbnail cache
    /// (a large preview that must not stand in for, or be replaced by, a thumbnail).
    Q_PROPERTY(bool cached READ cached WRITE setCached NOTIFY cachedChanged)

public:
    enum Phase { Empty, Success, Failure };
    Q_ENUM(Phase)
    enum FillMode { Stretch, PreserveAspectFit, PreserveAspectCrop };
    Q_ENUM(FillMode)

    explicit NRThumbView(QQuickItem* parent = nullptr);
    ~NRThumbView() override;

    [[nodiscard]] QUrl url() const { return m_url; }
    void setUrl(const QUrl& url);
    [[nodiscard]] qreal targetPixels() const { return m_targetPixels; }
    void setTargetPixels(qreal pixels);
    [[nodiscard]] Phase phase() const { return m_phase; }
    [[nodiscard]] FillMode fillMode() const { return m_fillMode; }
    void setFillMode(FillMode mode);
    [[nodiscard]] QSize imageSize() const { return m_image.size(); }
    [[nodiscard]] QImage image() const { return m_image; }
    [[nodiscard]] bool cached() const { return m_cached; }
    void setCached(bool cached);

Q_SIGNALS:
    void urlChanged();
    void targetPixelsChanged();
    void phaseChanged();
    void fillModeChanged();
    void cachedChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*) override;

private:
    void restart();
    void cancel();
    void setResult(Phase phase, const QImage& image = {});
    QCoro::Task<> load(LatestReply::Ticket mine, QUrl url, double targetPixels, bool cached);

    QUrl m_url;
    qreal m_targetPixels = 256;
    Phase m_phase = Empty;
    FillMode m_fillMode = PreserveAspectCrop;
    bool m_cached = true;
    QImage m_image;
    bool m_imageDirty = false;
    // A new url, leaving the window or the item's end outdates the load on
    // its way (its fetch and its decode).
    LatestReply m_loads;
    QPointer<QNetworkReply> m_reply;
};
