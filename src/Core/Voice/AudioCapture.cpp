/*
 * Records from the machine's default microphone on a separate thread and answers whether sound
 * devices exist. A provider makes a capture, which fixes its device and format at construction;
 * the first start builds a worker and moves it to the capture thread. Control then crosses as
 * queued calls to the worker and the outcome returns as a signal, while samples flow from the
 * source through a pending list to the tap. The tap must be set before the first start, since the
 * worker gets its copy then.
 */
#include "Core/Voice/AudioCapture.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QMediaDevices>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <QCoro/QCoroSignal>

#include <cstdio>
#include <cstdlib>

namespace {

AudioCaptureProvider* g_provider = nullptr;

// Lives on the capture thread: owns the source and cuts what it reads into
// blocks of 2048 frames for the tap.
class CaptureWorker : public QObject
{
    Q_OBJECT
public:
    CaptureWorker(QAudioDevice device, QAudioFormat format)
        : m_device(std::move(device))
        , m_format(std::move(format))
    {
    }

    AudioCapture::Tap tap;

public Q_SLOTS:
    void begin()
    {
        // Created here and not in the constructor, which runs on the caller's thread: the source
        // has to belong to the capture thread.
        m_source = new QAudioSource(m_device, m_format, this);
        m_io = m_source->start();
        const bool ok = m_io != nullptr && m_source->error() == QAudio::NoError;
        if (ok)
            connect(m_io, &QIODevice::readyRead, this, &CaptureWorker::readSome);
        Q_EMIT began(ok);
    }
    void end()
    {
        if (m_source) {
            m_source->stop();
            delete m_source;
        }
        m_source = nullptr;
        m_io = nullptr;
        // Less than one block may be left over; clearing it keeps old sound out of the next
        // recording's first block.
        m_pending.clear();
    }

Q_SIGNALS:
    void began(bool ok);

private:
    // Reads do not line up with blocks, so samples collect in m_pending and leave it in whole
    // blocks. With two channels a block is 2048 * 2 = 4096 floats: 10000 pending floats give two
    // blocks, and 1808 stay for the next read.
    void readSome()
    {
        if (!m_io)
            return;
        const QByteArray bytes = m_io->readAll();
        const int channels = m_format.channelCount();
        const int bytesPerSample = m_format.bytesPerSample();
        if (channels <= 0 || bytesPerSample <= 0)
            return;
        const qsizetype count = bytes.size() / bytesPerSample;
        for (qsizetype i = 0; i < count; ++i)
            m_pending.append(m_format.normalizedSampleValue(bytes.constData() + i * bytesPerSample));
        const qsizetype block = qsizetype(AudioCapture::kBufferFrames) * channels;
        while (m_pending.size() >= block) {
            AudioBuffer buffer;
            buffer.channels = channels;
            buffer.sampleRate = m_format.sampleRate();
            buffer.samples = m_pending.first(block);
            m_pending.remove(0, block);
            if (tap)
                tap(buffer);
        }
    }

    QAudioDevice m_device;
    QAudioFormat m_format;
    QAudioSource* m_source = nullptr;
    QIODevice* m_io = nullptr;
    QList<float> m_pending;
};

class SystemAudioCapture final : public AudioCapture
{
public:
    SystemAudioCapture()
        : m_device(QMediaDevices::defaultAudioInput())
    {
        if (!m_device.isNull()) {
            m_format = m_device.preferredFormat();
            // Rate and channel count stay as the device prefers; only the sample format is
            // switched to float, and only if supported.
            QAudioFormat asFloat = m_format;
            asFloat.setSampleFormat(QAudioFormat::Float);
            if (m_device.isFormatSupported(asFloat))
                m_format = asFloat;
        }
        m_thread.setObjectName(QStringLiteral("nr.voice.capture"));
    }
    // The source has to be stopped and deleted on its own thread, so end runs there first while
    // this thread waits. deleteLater is posted before quit because deferred deletes still run as
    // the thread finishes. If nothing was started, quit and wait return at once.
    ~SystemAudioCapture() override
    {
        if (m_worker) {
            QMetaObject::invokeMethod(m_worker, &CaptureWorker::end, Qt::BlockingQueuedConnection);
            m_worker->deleteLater();
        }
        m_thread.quit();
        m_thread.wait();
    }

    AudioInputFormat inputFormat() override
    {
        if (m_device.isNull() || !m_format.isValid())
            return {};
        return { m_format.sampleRate(), m_format.channelCount() };
    }
    void setTap(Tap tap) override { m_tap = std::move(tap); }

    QCoro::Task<bool> start() override
    {
        if (m_device.isNull() || !m_format.isValid())
            co_return false;
        if (!m_worker) {
            m_worker = new CaptureWorker(m_device, m_format);
            m_worker->tap = m_tap;
            m_worker->moveToThread(&m_thread);
            m_thread.start();
        }
        QPointer<CaptureWorker> worker(m_worker);
        QMetaObject::invokeMethod(m_worker, &CaptureWorker::begin, Qt::QueuedConnection);
        // The wait ends at the worker's signal or after five seconds; a timeout gives an empty
        // optional, which counts as a failed start.
        const std::optional<bool> ok = co_await qCoro(worker.data(), &CaptureWorker::began, std::chrono::seconds(5));
        co_return ok.value_or(false);
    }
    // Blocks until the worker has run end on the capture thread. It must not be called from the
    // tap, because that thread would then wait for itself.
    void stop() override
    {
        if (m_worker)
            QMetaObject::invokeMethod(m_worker, &CaptureWorker::end, Qt::BlockingQueuedConnection);
    }

private:
    QAudioDevice m_device;
    QAudioFormat m_format;
    QThread m_thread;
    CaptureWorker* m_worker = nullptr;
    Tap m_tap;
};

} // namespace

AudioCaptureProvider& AudioCaptureProvider::shared()
{
    static SystemAudioCaptureProvider system;
    return g_provider ? *g_provider : system;
}

void AudioCaptureProvider::setShared(AudioCaptureProvider* provider)
{
    g_provider = provider;
}

namespace {
QtMessageHandler g_previousHandler = nullptr;
// The first look at the devices makes the sound service's client complain on
// a machine without one; that is the answer "no device", not a fault. Every
// other message goes on as it would have: to the handler that was in place,
// or printed as Qt's own handler prints it when there was none.
void quietAboutSoundService(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("PulseAudioService:")) || message == QLatin1String("No audio device detected"))
        return;
    // qInstallMessageHandler makes this handler live before its result is stored, so a message
    // from another thread can arrive while the pointer is still null.
    if (g_previousHandler) {
        g_previousHandler(type, context, message);
        return;
    }
    const QString line = qFormatLogMessage(type, context, message);
    if (!line.isNull()) {
        std::fputs(qPrintable(line + QLatin1Char('\n')), stderr);
        std::fflush(stderr);
    }
    if (type == QtFatalMsg)
        std::abort();
}

/// Quiets the sound service's complaints while it lives; puts the handler
/// that was in place back on every way out.
class QuietSoundService
{
public:
    QuietSoundService() { g_previousHandler = qInstallMessageHandler(quietAboutSoundService); }
    ~QuietSoundService() { qInstallMessageHandler(g_previousHandler); }
    QuietSoundService(const QuietSoundService&) = delete;
    QuietSoundService& operator=(const QuietSoundService&) = delete;
};
} // namespace

bool hasSoundOutput()
{
    // Lives until the return value has been worked out, so the handler is put back only after the
    // query.
    const QuietSoundService quiet;
    return !QMediaDevices::audioOutputs().isEmpty();
}

bool SystemAudioCaptureProvider::hasInput() const
{
    const QuietSoundService quiet;
    return !QMediaDevices::audioInputs().isEmpty();
}

std::unique_ptr<AudioCapture> SystemAudioCaptureProvider::create()
{
    return std::make_unique<SystemAudioCapture>();
}

#include "AudioCapture.moc"
