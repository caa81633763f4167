// Picture bytes from outside (a thumbnail download, a dropped or pasted file)
// through both roads the program decodes them on: the thumbnail road
// (downsampled decode) and the reference road (decode at the upload size,
// then the upload encoding). Sizes are kept small so that each input is
// cheap; a picture that cannot be read simply yields nothing.

#include "Core/Design/ImageEncoding.h"
#include "Core/Design/ThumbCache.h"

#include <QCoreApplication>
#include <QImageReader>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Image format plugins are found through the application's library
    // paths. Kept for the life of the process, never destroyed after main.
    static QCoreApplication* app = new QCoreApplication(*argc, *argv);
    (void)app;
    // Large enough for any picture the caps below leave, small enough that a
    // bomb the checks let through is refused quickly instead of slowing the run.
    QImageReader::setAllocationLimit(32);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QImage thumbnail = NRThumbCache::downsample(bytes, 64);
    if (!thumbnail.isNull() && std::max(thumbnail.width(), thumbnail.height()) > 64) {
        std::fprintf(stderr, "thumbnail of %d x %d exceeds 64 pixels\n", thumbnail.width(), thumbnail.height());
        std::abort();
    }
    const auto upload = NRImageEncoding::nrUploadImageData(bytes, 64, 0.85);
    (void)upload;
    return 0;
}
