#pragma once

#include "Core/Voice/ClipEncoder.h"

#include <QMutex>
#include <QString>

#include <memory>

/// Writes a voice clip: AAC, 16 kHz, mono, 24 kbit/s in an .m4a file. The clip
/// is written under a hidden temporary name next to its final one and renamed
/// when `finish` has closed it, so an unfinished clip never carries a clip's name.
///
/// The encoding itself is done by the clip encoder module, loaded on the first
/// `open` of the program's run: the codec libraries it needs are not loaded
/// by a program that never records. When it cannot be loaded `open` fails.
///
/// `write` may run on the capture thread while `finish` or `abort` runs on
/// the main thread: a write under way completes first, later writes are dropped.
class ClipWriter
{
public:
    static constexpr int kSampleRate = ClipEncoder::kSampleRate;
    static constexpr int kBitRate = ClipEncoder::kBitRate;

    ClipWriter() = default;
    ~ClipWriter();
    ClipWriter(const ClipWriter&) = delete;
    ClipWriter& operator=(const ClipWriter&) = delete;

    /// Creates the temporary file for input of `inputRate` Hz and `inputChannels`
    /// interleaved channels. False when the encoder module, the file or the
    /// encoder cannot be set up.
    bool open(const QString& finalPath, int inputRate, int inputChannels);
    /// Resamples and encodes `frames` interleaved frames. The resampler keeps
    /// its state from one call to the next.
    void write(const float* interleaved, qsizetype frames);
    /// Flushes, closes and renames the clip to its final name. False when the
    /// clip could not be completed (the temporary file is removed then).
    bool finish();
    /// Closes and removes the temporary file.
    void abort();

    [[nodiscard]] QString finalPath() const { return m_finalPath; }
    [[nodiscard]] QString temporaryPath() const { return m_tempPath; }

private:
    QMutex m_mutex;
    QString m_finalPath;
    QString m_tempPath;
    std::unique_ptr<ClipEncoder> m_encoder;
    bool m_open = false;
};
