#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <limits>
#include <optional>

/// Image bytes prepared for the service.
struct EncodedImage {
    QByteArray data;
    QString mimeType; ///< "image/png" or "image/jpeg"
};

namespace NRImageEncoding {

/// The size an image of `size` pixels is drawn at so that its longer side is at
/// most `maxSide` (never enlarged, at least 1 × 1).
[[nodiscard]] QSize scaledSize(QSize size, double maxSide);

/// Redraws `image` with its longer side at most `maxSide` pixels and encodes
/// it as PNG when its format carries alpha (the format, not the pixels, decides),
/// else as JPEG at `quality` (0..1). An empty image gives nothing, so that the
/// caller's failure path runs instead of uploading a blank pixel.
[[nodiscard]] std::optional<EncodedImage> nrUploadImageData(const QImage &image, double maxSide = 2048,
                                                            double quality = 0.85);

/// The same scaling, always encoded as JPEG (alpha is composed over white
/// rather than lost to black).
[[nodiscard]] std::optional<QByteArray> nrJPEGData(const QImage &image,
                                                   double maxSide = std::numeric_limits<double>::max(),
                                                   double quality = 0.85);

} // namespace NRImageEncoding
