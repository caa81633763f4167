#include "FakeVoice.h"

#include "Core/Voice/ClipWriter.h"

#include <QDir>

#include <QCoro/QCoroSignal>

#include <cmath>
#include <vector>

bool writeToneClip(const QString& path, double seconds)
{
    ClipWriter writer;
    if (!writer.open(path, 16000, 1))
        return false;
    std::vector<float> pcm(size_t(seconds * 16000));
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = float(0.3 * std::sin(2 * M_PI * 440.0 * double(i) / 16000.0));
    writer.write(pcm.data(), qsizetype(pcm.size()));
    return writer.finish();
}

QCoro::Task<bool> FakeAudioCapture::start()
{
    ++starts;
    bool ok = startResult;
    if (holdStarts) {
        QPointer<FakeAudioCapture> self(this);
        const std::optional<bool> result
            = co_await qCoro(this, &FakeAudioCapture::startCompleted, std::chrono::minutes(10));
        if (!self)
            co_return false;
        ok = result.value_or(false);
    }
    running = ok;
    co_return ok;
}

void FakeAudioCapture::completeStart(bool ok)
{
    Q_EMIT startCompleted(ok);
}

void FakeAudioCapture::feed(double seconds, double amplitude)
{
    const qint64 total = qint64(std::llround(seconds * format.sampleRate));
    qint64 done = 0;
    while (done < total) {
        const qint64 frames = std::min<qint64>(AudioCapture::kBufferFrames, total - done);
        AudioBuffer buffer;
        buffer.channels = format.channels;
        buffer.sampleRate = format.sampleRate;
        buffer.samples.resize(frames * format.channels);
        for (qint64 f = 0; f < frames; ++f) {
            const double v = amplitude * std::sin(2 * M_PI * 440.0 * double(m_phase++) / format.sampleRate);
            for (int c = 0; c < format.channels; ++c)
                buffer.samples[f * format.channels + c] = float(v);
        }
        if (m_tap)
            m_tap(buffer);
        done += frames;
    }
}

std::unique_ptr<AudioCapture> FakeCaptureProvider::create()
{
    auto capture = std::make_unique<FakeAudioCapture>();
    if (configure)
        configure(*capture);
    last = capture.get();
    return capture;
}

namespace {
class ScriptedLive final : public LiveRecognition
{
public:
    explicit ScriptedLive(bool* cancelled)
        : m_cancelled(cancelled)
    {
    }
    void append(const AudioBuffer&) override { }
    void endAudio() override { }
    void cancel() override { *m_cancelled = true; }

private:
    bool* m_cancelled;
};

class ScriptedFileTask final : public RecognitionTask
{
public:
    void cancel() override { }
};
} // namespace

std::shared_ptr<LiveRecognition> ScriptedRecognizer::startLive(std::function<void(QString)> onPartial)
{
    ++liveStarts;
    liveCancelled = false;
    m_partial = std::move(onPartial);
    return std::make_shared<ScriptedLive>(&liveCancelled);
}

std::shared_ptr<RecognitionTask> ScriptedRecognizer::recognizeFile(
    const QString&, std::function<void(std::optional<QString>)> onResult)
{
    ++fileStarts;
    m_fileResult = std::move(onResult);
    return std::make_shared<ScriptedFileTask>();
}

void ScriptedRecognizer::partial(const QString& text)
{
    if (m_partial)
        m_partial(text);
}

void ScriptedRecognizer::answerFile(std::optional<QString> text)
{
    if (m_fileResult)
        m_fileResult(std::move(text));
}

QStringList ScopedVoiceKit::files() const
{
    return QDir(folder.path() + QStringLiteral("/NRVoice")).entryList(QDir::Files | QDir::Hidden);
}
