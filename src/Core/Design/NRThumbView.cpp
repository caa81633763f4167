/*
 * Turns a url into a picture on the scene graph. Completion, entering a window or a new url leads
 * to restart(), which outdates the load before it and starts load() with a fresh ticket. load()
 * tries the cache, then the network, then decodes off the main thread, checking its ticket after
 * each wait. Results pass through setResult() into m_image, and m_imageDirty tells
 * updatePaintNode() to renew the texture.
 */
#include "Core/Design/NRThumbView.h"

#include "Core/Design/ThumbCache.h"
#include "Shared/OffMainThread.h"

#include <QFuture>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickWindow>
#include <QSGImageNode>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>

namespace {
// The task owns the bytes and touches nothing of the item, which may be gone before the decode
// ends.
QFuture<QImage> decodeOffMainThread(QByteArray data, double targetPixels)
{
    return offMainThread<QImage>(
        [data = std::move(data), targetPixels] { return NRThumbCache::downsample(data, targetPixels); });
}
} // namespace

NRThumbView::NRThumbView(QQuickItem* parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

NRThumbView::~NRThumbView()
{
    cancel();
}

void NRThumbView::setUrl(const QUrl& url)
{
    if (url == m_url)
        return;
    m_url = url;
    Q_EMIT urlChanged();
    if (isComponentComplete())
        restart();
}

// A new value starts no load by itself; the next restart() passes it on.
void NRThumbView::setTargetPixels(qreal pixels)
{
    if (qFuzzyCompare(pixels, m_targetPixels))
        return;
    m_targetPixels = pixels;
    Q_EMIT targetPixelsChanged();
}

void NRThumbView::setFillMode(FillMode mode)
{
    if (mode == m_fillMode)
        return;
    m_fillMode = mode;
    Q_EMIT fillModeChanged();
    update();
}

void NRThumbView::setCached(bool cached)
{
    if (cached == m_cached)
        return;
    m_cached = cached;
    Q_EMIT cachedChanged();
}

void NRThumbView::componentComplete()
{
    QQuickItem::componentComplete();
    restart();
}

void NRThumbView::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange) {
        // Coming on screen loads; leaving cancels without touching the phase.
        if (value.window)
            restart();
        else
            cancel();
    }
}

void NRThumbView::cancel()
{
    // Must come before abort(), which emits finished() at once and so can resume load() inside
    // this call. With its ticket still current, load() would report the abort as a Failure.
    m_loads.bump();
    if (m_reply)
        m_reply->abort();
    m_reply = nullptr;
}

void NRThumbView::restart()
{
    cancel();
    // Before completion QML is still setting properties, so a load could start with half of them;
    // componentComplete() calls again.
    if (!isComponentComplete() || !window())
        return;
    load(m_loads.take(), m_url, m_targetPixels, m_cached);
}

void NRThumbView::setResult(Phase phase, const QImage& image)
{
    if (phase == Success) {
        m_image = image;
        m_imageDirty = true;
        update();
    }
    // A second Success is announced too, since imageSize and RoundedThumb learn of a new picture
    // through this signal.
    if (phase != m_phase || phase == Success) {
        m_phase = phase;
        Q_EMIT phaseChanged();
    }
}

QCoro::Task<> NRThumbView::load(LatestReply::Ticket mine, QUrl url, double targetPixels, bool cached)
{
    if (url.isEmpty() || !url.isValid()) {
        setResult(Failure);
        co_return;
    }
    NRThumbCache& cache = NRThumbCache::shared();
    if (auto hit = cached ? cache.find(url) : std::nullopt) {
        setResult(Success, *hit);
        co_return;
    }

    QNetworkRequest request(url);
    request.setTransferTimeout(60000);
    QNetworkReply* reply = cache.network()->get(request);
    m_reply = reply;
    co_await reply;
    reply->deleteLater();
    if (!mine.current())
        co_return;
    m_reply = nullptr;

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Status 0 means the reply carried no HTTP status, which is fine for a file: url but not for
    // http or https.
    const bool httpOk = status == 0 ? url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")
                                    : (status >= 200 && status < 300);
    // An error page is a failure even when its body happens to be a picture.
    if (reply->error() != QNetworkReply::NoError || !httpOk) {
        setResult(Failure);
        co_return;
    }

    // readAll() runs before the wait begins; during the wait deleteLater() may already remove the
    // reply.
    const QImage image = co_await decodeOffMainThread(reply->readAll(), targetPixels);
    if (!mine.current())
        co_return;
    if (image.isNull()) {
        setResult(Failure);
        co_return;
    }
    if (cached)
        cache.insert(url, image);
    setResult(Success, image);
}

QSGNode* NRThumbView::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*)
{
    auto* node = static_cast<QSGImageNode*>(oldNode);
    if (m_image.isNull() || width() <= 0 || height() <= 0) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        // A new node has no texture, even if m_image was uploaded to an earlier node.
        m_imageDirty = true;
    }
    if (m_imageDirty) {
        node->setTexture(window()->createTextureFromImage(m_image));
        m_imageDirty = false;
    }
    node->setFiltering(QSGTexture::Linear);
    const QSizeF img = m_image.size();
    const QRectF bounds = boundingRect();
    QRectF target = bounds;
    QRectF source(QPointF(0, 0), img);
    if (m_fillMode == PreserveAspectFit) {
        // A 400×200 picture in 100×100 bounds becomes 100×50, placed at y = 25.
        const QSizeF s = img.scaled(bounds.size(), Qt::KeepAspectRatio);
        target = QRectF(bounds.center() - QPointF(s.width() / 2, s.height() / 2), s);
    } else if (m_fillMode == PreserveAspectCrop) {
        // Here the bounds are fitted into the picture: 100×100 in 400×200 gives a 200×200 source
        // starting at x = 100.
        const QSizeF s = bounds.size().scaled(img, Qt::KeepAspectRatio);
        source = QRectF(QPointF((img.width() - s.width()) / 2, (img.height() - s.height()) / 2), s);
    }
    node->setRect(target);
    node->setSourceRect(source);
    return node;
}

#include "moc_NRThumbView.cpp"
