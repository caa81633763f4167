#include "Core/Design/ThumbCache.h"

#include "Core/Design/ImageEncoding.h"

#include "Shared/Network.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QImageReader>
#include <QNetworkAccessManager>

#include <cmath>

NRThumbCache::NRThumbCache(qint64 byteBudget)
{
    m_cache.setMaxCost(byteBudget);
}

NRThumbCache& NRThumbCache::shared()
{
    static NRThumbCache instance;
    return instance;
}

std::optional<QImage> NRThumbCache::find(const QUrl& url)
{
    if (const QImage* image = m_cache.object(url.toString(QUrl::FullyEncoded)))
        return *image;
    return std::nullopt;
}

void NRThumbCache::insert(const QUrl& url, const QImage& image)
{
    if (image.isNull())
        return;
    // An entry larger than the whole budget is simply not kept.
    m_cache.insert(url.toString(QUrl::FullyEncoded), new QImage(image), std::max<qint64>(1, image.sizeInBytes()));
}

QNetworkAccessManager* NRThumbCache::network()
{
    // Downloads land in the shared URL cache on disk, which the settings page
    // measures and clears with the other images.
    if (!m_network)
        m_network = Network::makeManager(qApp);
    return m_network;
}

QImage NRThumbCache::downsample(const QByteArray& data, double targetPixels)
{
    if (data.isEmpty() || !(targetPixels >= 1) || !std::isfinite(targetPixels))
        return {};
    const int limit = int(targetPixels);
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader;
    if (!NRImageEncoding::openPicture(reader, &buffer))
        return {};
    const QSize stored = reader.size();
    if (stored.isValid() && std::max(stored.width(), stored.height()) > limit) {
        // The reader decodes straight at the reduced size (JPEG scales in the
        // decoder), so a large picture costs only thumbnail memory.
        reader.setScaledSize(stored.scaled(limit, limit, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (std::max(image.width(), image.height()) > limit)
        image = image.scaled(limit, limit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}
