#pragma once

#include "Core/Voice/AudioCapture.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

/// A recognition under way; `cancel` stops it, after which it reports nothing.
class RecognitionTask
{
public:
    virtual ~RecognitionTask() = default;
    virtual void cancel() = 0;
};

/// Live recognition of a recording: audio is appended as it is captured
/// (on the capture thread) and partial texts come back.
class LiveRecognition : public RecognitionTask
{
public:
    virtual void append(const AudioBuffer& buffer) = 0;
    virtual void endAudio() = 0;
};

/// Speech recognition for Simplified Chinese. The handlers may be called on
/// any thread; callers post what they receive to the main thread.
class SpeechRecognizer
{
public:
    virtual ~SpeechRecognizer() = default;

    [[nodiscard]] virtual bool isAvailable() const = 0;
    /// Starts live recognition; `onPartial` receives the latest text so far.
    virtual std::shared_ptr<LiveRecognition> startLive(std::function<void(QString)> onPartial) = 0;
    /// Recognises a stored clip; `onResult` receives the final text (possibly
    /// empty), or nothing when recognition failed.
    virtual std::shared_ptr<RecognitionTask> recognizeFile(
        const QString& path, std::function<void(std::optional<QString>)> onResult)
        = 0;

    static SpeechRecognizer& shared();
    /// Installs `recognizer` (for tests); null restores the machine's.
    static void setShared(SpeechRecognizer* recognizer);
};

/// The recogniser of a machine without an offline Mandarin engine (no such
/// engine is packaged for this platform): unavailable, so recordings go on
/// without live text and clips are not transcribed.
class UnavailableSpeechRecognizer final : public SpeechRecognizer
{
public:
    [[nodiscard]] bool isAvailable() const override { return false; }
    std::shared_ptr<LiveRecognition> startLive(std::function<void(QString)>) override { return nullptr; }
    std::shared_ptr<RecognitionTask> recognizeFile(const QString&, std::function<void(std::optional<QString>)>) override
    {
        return nullptr;
    }
};
