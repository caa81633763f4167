#pragma once

// Encoded pictures made on the spot: JPEGs with an orientation tag, and
// decompression bombs (a small real file whose header declares a huge size).

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSize>

#include <array>

namespace ImageFixtures {

/// `image` in `format` ("png", "jpeg"...), with an orientation tag where the
/// format carries one.
inline QByteArray encode(const QImage& image, const char* format, int quality = 90,
    QImageIOHandler::Transformations transform = QImageIOHandler::TransformationNone)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.setTransformation(transform);
    writer.write(image);
    return bytes;
}

/// A picture whose left half is red and right half blue, so that its
/// orientation can be read back from two pixels.
inline QImage halves(int width, int height, QImage::Format format = QImage::Format_RGB888)
{
    QImage image(width, height, format);
    image.fill(Qt::blue);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height, Qt::red);
    painter.end();
    return image;
}

/// `image` as JPEG carrying an EXIF orientation tag (1 upright, 3 upside
/// down, 6 to be turned a quarter clockwise, 8 a quarter anticlockwise).
inline QByteArray jpegWithOrientation(const QImage& image, quint16 orientation)
{
    QByteArray jpeg = encode(image, "jpeg");
    // APP1: "Exif\0\0", a big-endian TIFF header and one IFD entry (0x0112, SHORT, 1).
    QByteArray exif = QByteArray("Exif\0\0", 6) + QByteArray("MM\0\x2a\0\0\0\x08", 8) + QByteArray("\0\x01", 2)
        + QByteArray("\x01\x12\0\x03\0\0\0\x01", 8) + char(orientation >> 8) + char(orientation & 0xff)
        + QByteArray(2, '\0') + QByteArray(4, '\0');
    const int length = int(exif.size()) + 2;
    const QByteArray segment = QByteArray("\xff\xe1", 2) + char(length >> 8) + char(length & 0xff) + exif;
    jpeg.insert(2, segment); // right after the start-of-image marker
    return jpeg;
}

inline quint32 crc32(const QByteArray& data)
{
    static const auto table = [] {
        std::array<quint32, 256> t {};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xffffffffu;
    for (const char byte : data)
        c = table[(c ^ quint8(byte)) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

inline void putBigEndian(QByteArray& bytes, qsizetype at, quint32 value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes[at + i] = char((value >> (8 * (width - 1 - i))) & 0xff);
}

/// A small real JPEG or PNG whose header declares `declared` pixels: a few
/// hundred bytes that would decode to gigabytes.
inline QByteArray bomb(const char* format, QSize declared)
{
    QImage seed(16, 16, QImage::Format_RGB32);
    seed.fill(Qt::gray);
    QByteArray bytes = encode(seed, format);
    if (qstrcmp(format, "png") == 0) {
        // IHDR follows the 8-byte signature; its CRC covers type and data.
        putBigEndian(bytes, 16, quint32(declared.width()), 4);
        putBigEndian(bytes, 20, quint32(declared.height()), 4);
        putBigEndian(bytes, 29, crc32(bytes.mid(12, 17)), 4);
        return bytes;
    }
    // JPEG: the start-of-frame segment holds height, then width.
    const qsizetype sof = bytes.indexOf(QByteArray("\xff\xc0", 2));
    if (sof < 0)
        return {};
    putBigEndian(bytes, sof + 5, quint32(declared.height()), 2);
    putBigEndian(bytes, sof + 7, quint32(declared.width()), 2);
    return bytes;
}

} // namespace ImageFixtures
