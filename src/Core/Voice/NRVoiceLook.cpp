/*
 * Computes the numbers and strings the voice views draw from plain arguments. It keeps no state,
 * so equal arguments give equal answers and a view has to ask again when a value changes. The
 * clock line is put together from the countdown and the plain clock, and the hints are small maps
 * whose keys the views read by name.
 */
#include "Core/Voice/NRVoiceLook.h"

#include "Core/Voice/NRVoiceRecorder.h"

#include <cmath>

QList<qreal> NRVoiceLook::bars(const QString& fileName, double duration)
{
    // 1.6 bars a second, between 6 and 20: a clip of 5 s gets 8 bars, and from 12.5 s on it stays
    // at 20.
    const int count = int(std::clamp(std::trunc(duration * 1.6), 6.0, 20.0));
    quint32 h = 0;
    // Unsigned arithmetic wraps without harm, and the mask keeps 31 bits, so a name gives the same
    // bars at each drawing.
    for (const char32_t scalar : fileName.toUcs4())
        h = (h * 31u + quint32(scalar)) & 0x7FFFFFFFu;
    quint32 s = h;
    QList<qreal> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        // The remainder 0…69 becomes 0.25…0.94. A name "A" (code 65) starts with 0.90, 0.93 and
        // 0.26.
        out.append(qreal((s & 0x7FFFFFFFu) % 70u) / 100.0 + 0.25);
        s += 506952113u;
    }
    return out;
}

QString NRVoiceLook::durationText(double duration)
{
    const double rounded = std::round(duration);
    // 0.2 and 1.4 both give 1, 2.5 gives 3.
    const qint64 whole = rounded < 2 ? 1 : qint64(rounded);
    return QString::number(whole) + QChar(0x2033);
}

QString NRVoiceLook::clock(double elapsed)
{
    // Whole seconds are cut, not rounded: 59.9 reads 0:59. A negative time reads 0:00.
    const qint64 s = qint64(std::floor(std::max(0.0, elapsed)));
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

int NRVoiceLook::remainingWarning(double elapsed)
{
    const double r = 60.0 - elapsed;
    if (r > 10)
        return -1;
    // Rounded up, so 0 appears only once the minute is over: 50 s gives 10, 59.2 s gives 1.
    return std::max(0, int(std::ceil(r)));
}

QString NRVoiceLook::clockLine(double elapsed)
{
    const int warning = remainingWarning(elapsed);
    // 0 is a countdown value too; only −1 means the plain clock.
    if (warning >= 0)
        return QStringLiteral("还有 %1 秒").arg(warning);
    return clock(elapsed) + QStringLiteral(" / 1:00");
}

QVariantMap NRVoiceLook::zoneHint(bool zoneEngaged, int armedAction)
{
    const auto armed = NRVoiceRecorder::ArmedAction(armedAction);
    // Until the zone is engaged the armed action is ignored and the send hint shows, as it does
    // for a number that matches neither action.
    if (zoneEngaged && armed == NRVoiceRecorder::ArmedAction::Transcribe)
        return { { QStringLiteral("text"), QStringLiteral("松开手指，转文字") }, { QStringLiteral("danger"), false } };
    if (zoneEngaged && armed == NRVoiceRecorder::ArmedAction::Cancel)
        return { { QStringLiteral("text"), QStringLiteral("松开手指，取消发送") }, { QStringLiteral("danger"), true } };
    return { { QStringLiteral("text"), QStringLiteral("松手 发语音") }, { QStringLiteral("danger"), false } };
}

QVariantMap NRVoiceLook::cardHint(bool starting, bool willTranscribe, bool willCancel)
{
    auto hint = [](const char* icon, const QString& text, bool danger) {
        return QVariantMap { { QStringLiteral("icon"), QString::fromLatin1(icon) }, { QStringLiteral("text"), text },
            { QStringLiteral("danger"), danger } };
    };
    // The first match wins: starting hides the release hints, and transcribing goes before
    // cancelling.
    if (starting)
        return hint("waveform", QStringLiteral("正在启动录音…"), false);
    if (willTranscribe)
        return hint("text.quote", QStringLiteral("松开手指，转换成文字"), false);
    if (willCancel)
        return hint("xmark.circle.fill", QStringLiteral("松开手指，取消发送"), true);
    return hint("checkmark.circle.fill", QStringLiteral("松开 发送 · 上滑 取消"), false);
}

QVariantMap NRVoiceLook::liveText(bool starting, const QString& transcript)
{
    if (starting)
        return { { QStringLiteral("text"), QStringLiteral("正在启动录音…") }, { QStringLiteral("primary"), false } };
    if (!transcript.isEmpty())
        return { { QStringLiteral("text"), transcript }, { QStringLiteral("primary"), true } };
    return { { QStringLiteral("text"), QStringLiteral("正在聆听…") }, { QStringLiteral("primary"), false } };
}

QString NRVoiceLook::overlayLabel(double elapsed, const QString& hint)
{
    return QStringLiteral("录音中，") + clock(elapsed) + QStringLiteral("，") + hint;
}

bool NRVoiceLook::hasWords(const QString& text)
{
    return !text.trimmed().isEmpty();
}

QString NRVoiceLook::confirmText(const QString& transcript, bool allowVoiceSend)
{
    // The transcript is returned as it came, untrimmed; trimming only decides whether it has
    // words.
    if (hasWords(transcript))
        return transcript;
    return allowVoiceSend ? QStringLiteral("没有识别到文字，可以作为纯语音发送") : QStringLiteral("没有识别到文字");
}

#include "moc_NRVoiceLook.cpp"
