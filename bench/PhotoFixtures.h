#pragma once

// Synthetic photographs for the image benchmarks, made the same way on every
// run so the figures compare.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>

namespace PhotoFixtures {

inline QByteArray encodeJpeg(const QImage& image, int quality = 88)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.write(image);
    return out;
}

/// A scene of soft gradients and overlapping shapes (about one per 30,000
/// pixels), drawn from `seed`.
inline QImage scene(int width, int height, quint32 seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor(70, 120, 200));
    sky.setColorAt(0.55, QColor(230, 190, 150));
    sky.setColorAt(1, QColor(60, 80, 40));
    p.fillRect(image.rect(), sky);
    QRandomGenerator rng(seed);
    p.setPen(Qt::NoPen);
    const int shapes = width * height / 30000;
    const int reach = width / 13;
    for (int i = 0; i < shapes; ++i) {
        p.setBrush(QColor(rng.bounded(256), rng.bounded(256), rng.bounded(256), 90));
        p.drawEllipse(QPointF(rng.bounded(width), rng.bounded(height)), rng.bounded(reach / 15 + 1, reach),
            rng.bounded(reach / 15 + 1, reach));
    }
    return image;
}

/// Adds luminance noise drawn on a grid of `cell` pixels and interpolated
/// between, so cell 1 is independent per-pixel grain and larger cells are
/// texture with some spatial extent.
inline void addTexture(QImage& image, int cell, int amplitude, quint32 seed)
{
    QRandomGenerator rng(seed);
    QImage noise(image.width() / cell + 1, image.height() / cell + 1, QImage::Format_Grayscale8);
    for (int y = 0; y < noise.height(); ++y) {
        uchar* line = noise.scanLine(y);
        for (int x = 0; x < noise.width(); ++x)
            line[x] = uchar(rng.bounded(256));
    }
    if (cell > 1)
        noise = noise.scaled(
            noise.width() * cell, noise.height() * cell, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const uchar* n = noise.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            const int d = (int(n[x]) - 128) * amplitude / 128;
            const QRgb c = line[x];
            line[x] = qRgb(qBound(0, qRed(c) + d, 255), qBound(0, qGreen(c) + d, 255), qBound(0, qBlue(c) + d, 255));
        }
    }
}

/// The scene with texture at three scales: detail everywhere, as a photo or
/// one of the service's renders has, without pure noise. About 1 bit per
/// pixel as JPEG at quality 88 at 4000 × 3000. The texture's grain grows with
/// the picture, so a larger picture is the same scene taken with more pixels
/// (as a phone's 48 MP photo is of what its 12 MP mode takes), not a scene
/// with finer detail.
inline QImage texturedPhoto(int width, int height, quint32 seed)
{
    QImage image = scene(width, height, seed);
    const int grain = std::max(1, width / 4000);
    addTexture(image, 24 * grain, 24, seed + 1);
    addTexture(image, 6 * grain, 14, seed + 2);
    addTexture(image, 2 * grain, 6, seed + 3);
    return image;
}

} // namespace PhotoFixtures
