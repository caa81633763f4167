#pragma once

#include <QCache>
#include <QImage>
#include <QObject>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;

/// The process-wide cache of decoded thumbnails, keyed by the whole URL.
/// It keeps at most `byteBudget` bytes of pixels and drops the least recently
/// used entries beyond that (Qt has no memory-pressure signal to rely on).
class NRThumbCache
{
public:
    static constexpr qint64 defaultByteBudget = 192LL * 1024 * 1024;

    explicit NRThumbCache(qint64 byteBudget = defaultByteBudget);

    static NRThumbCache& shared();

    [[nodiscard]] std::optional<QImage> find(const QUrl& url);
    void insert(const QUrl& url, const QImage& image);
    [[nodiscard]] qint64 totalBytes() const { return m_cache.totalCost(); }
    [[nodiscard]] int count() const { return int(m_cache.count()); }
    void clear() { m_cache.clear(); }

    /// The network manager thumbnails are fetched with (shares the cookie jar,
    /// standard HTTP caching on disk).
    QNetworkAccessManager* network();

    /// Decodes `data` straight into a thumbnail whose longer side is at most
    /// `targetPixels`, keeping the aspect ratio, never enlarging and applying
    /// the orientation tag. Null when the bytes are no picture. Any thread.
    [[nodiscard]] static QImage downsample(const QByteArray& data, double targetPixels);

private:
    QCache<QString, QImage> m_cache;
    QNetworkAccessManager* m_network = nullptr;
};
