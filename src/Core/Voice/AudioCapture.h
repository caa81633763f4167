#pragma once

#include <QList>
#include <QObject>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

/// One block of captured sound: interleaved 32-bit float samples.
struct AudioBuffer {
    QList<float> samples;
    int channels = 1;
    int sampleRate = 0;
    [[nodiscard]] qsizetype frames() const { return channels > 0 ? samples.size() / channels : 0; }
};

/// The rate and channel count a capture delivers; a rate of 0 means no usable input.
struct AudioInputFormat {
    int sampleRate = 0;
    int channels = 0;
};

/// A microphone. The tap is installed once and called on the capture's own
/// thread with blocks of 2048 frames while the capture runs.
class AudioCapture
{
public:
    using Tap = std::function<void(const AudioBuffer&)>;
    static constexpr int kBufferFrames = 2048;

    virtual ~AudioCapture() = default;
    [[nodiscard]] virtual AudioInputFormat inputFormat() = 0;
    virtual void setTap(Tap tap) = 0;
    /// Starts delivering buffers; false when the input cannot be opened.
    virtual QCoro::Task<bool> start() = 0;
    /// Stops delivering; a tap call under way may still finish.
    virtual void stop() = 0;
};

/// Where captures come from. The installed provider is the default input of
/// the machine; tests install one that feeds generated sound.
class AudioCaptureProvider
{
public:
    virtual ~AudioCaptureProvider() = default;
    /// Whether an input device exists (the microphone counts as granted then).
    [[nodiscard]] virtual bool hasInput() const = 0;
    virtual std::unique_ptr<AudioCapture> create() = 0;

    static AudioCaptureProvider& shared();
    /// Installs `provider` (for tests); null restores the machine's input.
    static void setShared(AudioCaptureProvider* provider);
};

/// The machine's default audio input through Qt Multimedia.
class SystemAudioCaptureProvider final : public AudioCaptureProvider
{
public:
    [[nodiscard]] bool hasInput() const override;
    std::unique_ptr<AudioCapture> create() override;
};

/// Whether the machine has a sound output device.
bool hasSoundOutput();
