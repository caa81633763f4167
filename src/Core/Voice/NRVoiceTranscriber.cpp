/*
 * Turns a stored clip into text by racing the speech recogniser against a timer. The request is
 * checked first, and each failed check ends it with nothing. Then both racers share one box, and
 * whichever fills it first decides the answer.
 */
#include "Core/Voice/NRVoiceTranscriber.h"

#include "Core/Voice/NRVoiceStore.h"
#include "Core/Voice/SpeechRecognizer.h"
#include "Shared/Clock.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <QCoro/QCoroSignal>

namespace {

// Of the recogniser's answer and the watchdog, only the first is delivered.
class OnceResumeBox : public QObject
{
    Q_OBJECT
public:
    void resume(std::optional<QString> value)
    {
        {
            // Test and set happen under one lock, so two callers cannot both store a value.
            QMutexLocker guard(&m_lock);
            if (m_done)
                return;
            m_done = true;
            m_value = std::move(value);
        }
        // Queued rather than emitted at once, so an answer given before recognizeFile() returns
        // still finds transcribe() waiting for the signal.
        QPointer<OnceResumeBox> self(this);
        QMetaObject::invokeMethod(
            this, [self] { Q_EMIT self->delivered(); }, Qt::QueuedConnection);
    }
    std::optional<QString> value()
    {
        QMutexLocker guard(&m_lock);
        return m_value;
    }
Q_SIGNALS:
    void delivered();

private:
    QMutex m_lock;
    bool m_done = false;
    std::optional<QString> m_value;
};

QCoro::Task<> watchdog(std::shared_ptr<OnceResumeBox> box, std::shared_ptr<RecognitionTask> task)
{
    // This sleep is not cut short by an answer; resume() then changes nothing.
    co_await Clock::shared().sleep(std::chrono::milliseconds(NRSpeechTranscriber::kWatchdogMs));
    if (task)
        task->cancel();
    box->resume(std::nullopt);
}

} // namespace

QCoro::Task<std::optional<QString>> NRSpeechTranscriber::transcribe(QString fileName)
{
    QCoro::Task<bool> asking = NRVoicePermission::request();
    if (!co_await std::move(asking))
        co_return std::nullopt;
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('/')))
        co_return std::nullopt;
    const QString path = NRVoiceStore::path(fileName);
    if (!QFileInfo(path).isFile())
        co_return std::nullopt;
    SpeechRecognizer& recognizer = SpeechRecognizer::shared();
    if (!recognizer.isAvailable())
        co_return std::nullopt;

    auto box = std::make_shared<OnceResumeBox>();
    std::shared_ptr<RecognitionTask> task
        = recognizer.recognizeFile(path, [box](std::optional<QString> text) { box->resume(std::move(text)); });
    // Not awaited: it runs on beside the recogniser, holding its own shares of box and task.
    watchdog(box, task);
    co_await qCoro(box.get(), &OnceResumeBox::delivered);
    co_return box->value();
}

#include "NRVoiceTranscriber.moc"
