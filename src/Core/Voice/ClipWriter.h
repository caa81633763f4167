#pragma once

#include <QMutex>
#include <QString>

struct AVAudioFifo;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVStream;
struct SwrContext;

/// Encodes captured float PCM into a voice clip: AAC, 16 kHz, mono,
/// 24 kbit/s in an .m4a file. The clip is written under a hidden temporary
/// name next to its final one and renamed when `finish` has closed it, so an
/// unfinished clip never carries a clip's name.
///
/// `write` may run on the capture thread while `finish` or `abort` runs on
/// the main thread: a write under way completes first, later writes are dropped.
class ClipWriter
{
public:
    static constexpr int kSampleRate = 16000;
    static constexpr int kBitRate = 24000;

    ClipWriter() = default;
    ~ClipWriter();
    ClipWriter(const ClipWriter&) = delete;
    ClipWriter& operator=(const ClipWriter&) = delete;

    /// Creates the temporary file for input of `inputRate` Hz and `inputChannels`
    /// interleaved channels. False when the file or the encoder cannot be set up.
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
    bool encodeFromFifo(bool flushAll);
    bool sendFrame(AVFrame* frame);
    void release();

    QMutex m_mutex;
    QString m_finalPath;
    QString m_tempPath;
    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_encoder = nullptr;
    AVStream* m_stream = nullptr;
    SwrContext* m_resampler = nullptr;
    AVAudioFifo* m_fifo = nullptr;
    AVFrame* m_frame = nullptr;
    qint64 m_pts = 0;
    int m_inputChannels = 0;
    bool m_open = false;
    bool m_failed = false;
};
