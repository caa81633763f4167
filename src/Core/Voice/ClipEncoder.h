#pragma once

#include <QString>
#include <QtGlobal>

/// Encodes captured float PCM into one voice clip file: AAC, 16 kHz, mono,
/// 24 kbit/s in an .m4a container. The implementation lives in a module that
/// is loaded on the first recording only (ClipWriter), so that the program
/// does not load the codec libraries at start.
///
/// An encoder is not locked: its one user (ClipWriter) serialises the calls.
class ClipEncoder
{
public:
    static constexpr int kSampleRate = 16000;
    static constexpr int kBitRate = 24000;

    virtual ~ClipEncoder() = default;

    /// Creates `path` for input of `inputRate` Hz and `inputChannels`
    /// interleaved channels. False when the file or the encoder cannot be set up.
    virtual bool open(const QString& path, int inputRate, int inputChannels) = 0;
    /// Resamples and encodes `frames` interleaved frames. The resampler keeps
    /// its state from one call to the next; after a failure writes are dropped.
    virtual void write(const float* interleaved, qsizetype frames) = 0;
    /// Flushes the resampler and the encoder and closes the file. False when
    /// the clip could not be completed (or a write had failed).
    virtual bool finish() = 0;
    /// Closes the file without completing it.
    virtual void abort() = 0;
};

/// The module's one exported function: a new encoder, owned by the caller.
/// The version in the name keeps a module of another interface from loading.
using ClipEncoderFactory = ClipEncoder* (*)();
inline constexpr char kClipEncoderFactoryName[] = "sorvex_create_clip_encoder_v1";
