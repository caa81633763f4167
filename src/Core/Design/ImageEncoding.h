#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <limits>
#include <optional>

class QIODevice;
class QImageReader;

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
[[nodiscard]] std::optional<EncodedImage> nrUploadImageData(
    const QImage& image, double maxSide = 2048, double quality = 0.85);

/// Whether `format` (as QImageReader names it) is one of the raster picture
/// formats that bytes from outside (downloads, dropped or pasted files) are
/// decoded as: JPEG, PNG, WebP, GIF, BMP and TIFF. Other image plugins, such
/// as the PDF and SVG ones, render documents and are never handed such bytes.
[[nodiscard]] bool isPictureFormat(const QByteArray& format);

/// Opens `reader` on `device` for picture bytes from outside: the format is
/// taken from the content alone and must be a picture format (see above), and
/// the orientation tag is applied. False when the bytes are no such picture;
/// `reader` must then not be read.
[[nodiscard]] bool openPicture(QImageReader& reader, QIODevice* device);

/// Pictures declaring more pixels than this are taken for decompression bombs
/// and refused before any pixel is decoded: it is well beyond any camera's
/// sensor, and the time a decoder spends grows with the declared size even
/// when it decodes scaled.
inline constexpr qint64 maxSourcePixels = 400'000'000;

/// Decodes encoded picture bytes upright (the orientation tag applied), at no
/// more than the size an upload with longer side `maxSide` needs: JPEG decodes
/// straight at a reduced size, so a large photo costs memory for the picture
/// it becomes, not for all its pixels. Null when the bytes are no picture, when
/// they declare more than `maxSourcePixels`, or when the decoder refuses to
/// allocate the picture (Qt's image allocation limit). Any thread.
[[nodiscard]] QImage decodeForUpload(const QByteArray& bytes, double maxSide = 2048);

/// The same from an open device (a file), read by the decoder as it needs,
/// never whole into memory.
[[nodiscard]] QImage decodeForUpload(QIODevice* device, double maxSide = 2048);

/// `decodeForUpload` at full size: the whole picture, upright, with the same
/// refusals.
[[nodiscard]] QImage decodePicture(const QByteArray& bytes);

/// `decodeForUpload` followed by `nrUploadImageData`: the reference road's
/// preparation of picture bytes.
[[nodiscard]] std::optional<EncodedImage> nrUploadImageData(
    const QByteArray& bytes, double maxSide = 2048, double quality = 0.85);

/// The same scaling, always encoded as JPEG (alpha is composed over white
/// rather than lost to black).
[[nodiscard]] std::optional<QByteArray> nrJPEGData(
    const QImage& image, double maxSide = std::numeric_limits<double>::max(), double quality = 0.85);

} // namespace NRImageEncoding
