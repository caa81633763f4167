/*
 * Holds the fields of the next video request and turns them into a request body. A setter stores a
 * differing value, emits its signal and, where the field matters for them, calls updateDerived()
 * to refresh the cached submit flag and credit estimate. Choosing an engine also runs
 * coerceParams(), which moves the other parameters to values the engine offers. prefillEdit() goes
 * through the same setters, so bound pages follow it field by field.
 */
#include "Core/State/VideoDraft.h"

#include "Core/State/CreateDraft.h"
#include "Shared/APIModels/ModelSupport.h"

#include <QCoreApplication>

#include <algorithm>

// Modes ------------------------------------------------------------------------

QString VideoModes::rawValue(VideoMode mode)
{
    switch (mode) {
    case VideoMode::Text2Video:
        return QStringLiteral("text2video");
    case VideoMode::Image2Video:
        return QStringLiteral("image2video");
    }
    // Reached only by a value that is none of the enumerators.
    return {};
}

std::optional<VideoMode> VideoModes::fromRawValue(const QString& raw)
{
    // Compares with rawValue(), so both directions share one spelling; the match is
    // case-sensitive.
    for (VideoMode mode : allCases()) {
        if (rawValue(mode) == raw)
            return mode;
    }
    return std::nullopt;
}

const QList<VideoMode>& VideoModes::allCases()
{
    static const QList<VideoMode> modes { VideoMode::Text2Video, VideoMode::Image2Video };
    return modes;
}

// Draft ------------------------------------------------------------------------

VideoDraft::VideoDraft(QObject* parent)
    : QObject(parent)
{
    // QCoreApplication::arguments() needs an application object; without one the prompt starts
    // empty.
    if (QCoreApplication::instance())
        m_prompt = CreateDraft::demoPromptArgument(QCoreApplication::arguments()).value_or(QString());
    // Fills the caches without a signal, so the first updateDerived() compares with the true
    // starting state.
    m_canSubmit = canSubmit();
    m_estimate = estimatedCredits();
}

void VideoDraft::setLaunchArguments(const QStringList& arguments)
{
    setPrompt(CreateDraft::demoPromptArgument(arguments).value_or(QString()));
}

const QStringList& VideoDraft::ratios()
{
    static const QStringList list { QStringLiteral("16:9"), QStringLiteral("9:16"), QStringLiteral("1:1") };
    return list;
}

void VideoDraft::setPrompt(const QString& prompt)
{
    if (m_prompt == prompt)
        return;
    m_prompt = prompt;
    Q_EMIT promptChanged();
    updateDerived();
}

void VideoDraft::setVideoMode(VideoMode mode)
{
    if (m_mode == mode)
        return;
    m_mode = mode;
    Q_EMIT modeChanged();
    updateDerived();
}

void VideoDraft::setMode(const QString& raw)
{
    if (const std::optional<VideoMode> mode = VideoModes::fromRawValue(raw))
        setVideoMode(*mode);
}

void VideoDraft::setEngine(NRVideoModel model)
{
    // The signal goes out before the other fields are adjusted, so a listener can still see the
    // previous engine's duration or resolution here.
    if (!(m_model == model)) {
        m_model = model;
        Q_EMIT modelChanged();
    }
    coerceParams();
    updateDerived();
}

void VideoDraft::setModel(const QString& engineId)
{
    if (const std::optional<NRVideoModel> model = NRVideoModel::fromRawValue(engineId))
        setEngine(*model);
}

void VideoDraft::setDuration(qint64 seconds)
{
    if (m_duration == seconds)
        return;
    m_duration = seconds;
    Q_EMIT durationChanged();
    updateDerived();
}

void VideoDraft::setRatio(const QString& ratio)
{
    if (m_ratio == ratio)
        return;
    m_ratio = ratio;
    // No updateDerived() here: the ratio affects neither canSubmit() nor the estimate.
    Q_EMIT ratioChanged();
}

void VideoDraft::setResolution(const QString& resolution)
{
    if (m_resolution == resolution)
        return;
    m_resolution = resolution;
    Q_EMIT resolutionChanged();
    updateDerived();
}

void VideoDraft::setFirstFrame(const std::optional<QByteArray>& bytes)
{
    // Compares the bytes themselves, so setting an equal picture again emits nothing.
    if (m_firstFrame == bytes)
        return;
    m_firstFrame = bytes;
    Q_EMIT firstFrameChanged();
    updateDerived();
}

QString VideoDraft::firstFrameDataUrl() const
{
    return m_firstFrame ? CreateDraft::dataUrl(*m_firstFrame) : QString();
}

void VideoDraft::setIsSubmitting(bool on)
{
    if (m_isSubmitting == on)
        return;
    m_isSubmitting = on;
    Q_EMIT isSubmittingChanged();
    updateDerived();
}

// Rules --------------------------------------------------------------------------

void VideoDraft::coerceParams()
{
    if (!m_model.durations().contains(m_duration))
        setDuration(m_model.defaultDuration());
    if (!ratios().contains(m_ratio))
        setRatio(ratios().first());
    // When the held id is not offered, the index is min(1, size - 1): 0 for a single entry, 1 for
    // two or more. An empty offer leaves the resolution alone.
    const QList<NRVideoResolution>& offered = m_model.resolutions();
    const bool resolutionOffered = std::any_of(
        offered.begin(), offered.end(), [this](const NRVideoResolution& r) { return r.id == m_resolution; });
    // The engine's second choice is its standard one (the first is the cheap draft quality).
    if (!resolutionOffered && !offered.isEmpty())
        setResolution(offered.at(std::min<qsizetype>(1, offered.size() - 1)).id);
    // Comes last because it judges the pair, and both halves may have changed above. The duration
    // gives way, the resolution stays.
    if (!m_model.isComboAllowed(m_resolution, m_duration))
        setDuration(m_model.defaultDuration());
}

void VideoDraft::selectResolution(const QString& id)
{
    setResolution(id);
    if (!m_model.isComboAllowed(id, m_duration))
        setDuration(m_model.defaultDuration());
}

bool VideoDraft::canSubmit() const
{
    // A prompt of nothing but whitespace counts as empty, in line with the trimming in
    // makeSubmitBody().
    if (m_isSubmitting || m_prompt.trimmed().isEmpty())
        return false;
    return m_mode == VideoMode::Text2Video || m_firstFrame.has_value();
}

qint64 VideoDraft::estimatedCredits() const
{
    // setDuration() accepts any number, so this factor has no bound of its own; hence the
    // saturating product.
    return ModelSupport::saturatingMul(m_model.ratePerSec(m_resolution), m_duration);
}

void VideoDraft::updateDerived()
{
    // Each cache is written before its signal, so a handler that calls a setter compares with the
    // new value. Typing "a" into an empty text-to-video draft turns the flag true and signals
    // once; going on to "ab" signals nothing for it. A setter for a field used by either
    // calculation must end with this call.
    const bool can = canSubmit();
    if (can != m_canSubmit) {
        m_canSubmit = can;
        Q_EMIT canSubmitChanged();
    }
    const qint64 estimate = estimatedCredits();
    if (estimate != m_estimate) {
        m_estimate = estimate;
        Q_EMIT estimatedCreditsChanged();
    }
}

VideoDraft::SubmitBody VideoDraft::makeSubmitBody() const
{
    // Takes the fields as held and does not consult canSubmit(); that check is the caller's.
    // Without a frame, firstFrameUrl stays unset.
    SubmitBody body;
    body.prompt = m_prompt.trimmed();
    body.model = m_model.rawValue();
    body.mode = mode();
    // A held frame goes out in either mode: in text-to-video it is a reference.
    if (m_firstFrame)
        body.firstFrameUrl = CreateDraft::dataUrl(*m_firstFrame);
    body.duration = m_duration;
    body.ratio = m_ratio;
    body.resolution = m_resolution;
    return body;
}

void VideoDraft::prefillEdit(const QString& prompt, const std::optional<QString>& modelRaw, qint64 duration,
    const std::optional<QString>& ratio, const std::optional<QString>& resolution,
    const std::optional<QByteArray>& firstFrame)
{
    // The engine has to be set before duration and resolution, since both are checked against the
    // engine then held. A value that is refused leaves what the draft already had, as adjusted by
    // setModel().
    setPrompt(prompt);
    if (modelRaw)
        setModel(*modelRaw); // an id that names no engine changes nothing
    if (m_model.durations().contains(duration))
        setDuration(duration);
    if (ratio && ratios().contains(*ratio))
        setRatio(*ratio);
    if (resolution) {
        const QList<NRVideoResolution>& offered = m_model.resolutions();
        if (std::any_of(
                offered.begin(), offered.end(), [&](const NRVideoResolution& r) { return r.id == *resolution; }))
            setResolution(*resolution);
    }
    // Duration and resolution were checked one at a time; each can be offered while the two
    // together are not allowed.
    if (!m_model.isComboAllowed(m_resolution, m_duration))
        setDuration(m_model.defaultDuration());
    setFirstFrame(firstFrame);
    setVideoMode(VideoMode::Text2Video);
}

#include "moc_VideoDraft.cpp"
