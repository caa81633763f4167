/*
 * Decodes picture bytes and re-encodes images at a bounded size as PNG or JPEG. Encoded bytes
 * enter through decodeForUpload, where openPicture checks the format, the declared size is tested
 * and the decoder is asked for a reduced picture; the result then passes through redraw and
 * encode. Decoder and redraw both take their target from scaledSize, so a picture reduced while
 * decoding is not shrunk again. Failure travels as a null image or an empty optional, and
 * nrUploadImageData stops at the first one.
 */
#include "Core/Design/ImageEncoding.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <cmath>

namespace NRImageEncoding {

QSize scaledSize(QSize size, double maxSide)
{
    const double longer = std::max(size.width(), size.height());
    // The cap of 1.0 prevents enlarging, also for an infinite maxSide. With maxSide 2048, 4096 ×
    // 3000 gives s = 0.5 and 2048 × 1500; 4096 × 1 gives a height of 0.5, floored to 0 and raised
    // to 1.
    const double s = longer > 0 ? std::min(maxSide / longer, 1.0) : 1.0;
    const int w = int(std::max(std::floor(size.width() * s), 1.0));
    const int h = int(std::max(std::floor(size.height() * s), 1.0));
    return { w, h };
}

namespace {
QImage redraw(const QImage& image, double maxSide, bool keepAlpha)
{
    const QSize target = scaledSize(image.size(), maxSide);
    QImage bitmap(target, keepAlpha ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGB888);
    if (bitmap.isNull())
        return {};
    // A new QImage holds uninitialised pixels, so it needs a ground before anything is blended
    // over it.
    bitmap.fill(keepAlpha ? Qt::transparent : Qt::white);
    QPainter painter(&bitmap);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(QRect(QPoint(0, 0), target), image);
    painter.end();
    return bitmap;
}

std::optional<QByteArray> encode(const QImage& bitmap, const char* format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(bitmap) || bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

int jpegQuality(double quality)
{
    // Rounding matters: 0.29 * 100 falls just short of 29 in floating point, and truncation would
    // give 28.
    return int(std::lround(std::clamp(quality, 0.0, 1.0) * 100));
}
} // namespace

std::optional<EncodedImage> nrUploadImageData(const QImage& image, double maxSide, double quality)
{
    // Written as a negation so that a NaN maxSide is refused too.
    if (image.isNull() || image.width() <= 0 || image.height() <= 0 || !(maxSide > 0))
        return std::nullopt;
    const bool alpha = image.hasAlphaChannel();
    const QImage bitmap = redraw(image, maxSide, alpha);
    if (bitmap.isNull())
        return std::nullopt;
    if (alpha) {
        if (auto png = encode(bitmap, "png", -1))
            return EncodedImage { *png, QStringLiteral("image/png") };
        return std::nullopt;
    }
    if (auto jpeg = encode(bitmap, "jpeg", jpegQuality(quality)))
        return EncodedImage { *jpeg, QStringLiteral("image/jpeg") };
    return std::nullopt;
}

bool isPictureFormat(const QByteArray& format)
{
    static const QByteArrayList allowed { "jpeg", "jpg", "png", "webp", "gif", "bmp", "tiff", "tif" };
    return allowed.contains(format.toLower());
}

bool openPicture(QImageReader& reader, QIODevice* device)
{
    reader.setDevice(device);
    // Content only: a device's name never chooses the decoder.
    reader.setDecideFormatFromContent(true);
    // The format is empty when no decoder recognises the content, which the list refuses as well.
    if (!isPictureFormat(reader.format()))
        return false;
    reader.setAutoTransform(true);
    return true;
}

QImage decodePicture(const QByteArray& bytes)
{
    return decodeForUpload(bytes, std::numeric_limits<double>::infinity());
}

QImage decodeForUpload(const QByteArray& bytes, double maxSide)
{
    if (bytes.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return decodeForUpload(&buffer, maxSide);
}

QImage decodeForUpload(QIODevice* device, double maxSide)
{
    if (!device || !(maxSide > 0))
        return {};
    QImageReader reader;
    if (!openPicture(reader, device))
        return {};
    const QSize stored = reader.size();
    if (stored.isValid()) {
        // Widened before multiplying: 50000 × 50000 is 2.5 billion, beyond a 32-bit int. Exactly
        // maxSourcePixels still passes.
        if (qint64(stored.width()) * stored.height() > maxSourcePixels)
            return {};
        // The scaled size is asked for in the stored orientation; the reader
        // turns the picture upright after decoding.
        const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
        // A 270 degree turn contains the same flag. For example, a stored 4096 × 3000 that needs
        // turning is 3000 × 4096 upright; at maxSide 2048 the target is 1500 × 2048, requested as
        // 2048 × 1500.
        const QSize upright = turned ? stored.transposed() : stored;
        const QSize target = scaledSize(upright, maxSide);
        if (target != upright)
            reader.setScaledSize(turned ? target.transposed() : target);
    }
    // Without a declared size the whole picture is decoded, within Qt's
    // allocation limit.
    return reader.read();
}

std::optional<EncodedImage> nrUploadImageData(const QByteArray& bytes, double maxSide, double quality)
{
    const QImage image = decodeForUpload(bytes, maxSide);
    if (image.isNull())
        return std::nullopt;
    return nrUploadImageData(image, maxSide, quality);
}

std::optional<QByteArray> nrJPEGData(const QImage& image, double maxSide, double quality)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0 || !(maxSide > 0))
        return std::nullopt;
    const QImage bitmap = redraw(image, maxSide, false);
    if (bitmap.isNull())
        return std::nullopt;
    return encode(bitmap, "jpeg", jpegQuality(quality));
}

} // namespace NRImageEncoding
