/*
 * Feeds the parameter sheet from the page's current draft and writes each choice straight back
 * into it. Lists and labels are built anew on every read; the state kept here is the open panel's
 * name and the connections to the draft. A choice travels through a draft setter, and the draft's
 * change signal comes back as panelsChanged, which makes QML read the properties again. The
 * connections belong to one draft object, so wireDraft() has to run whenever the page gets another
 * draft.
 */
#include "Features/Video/VideoParameterPanels.h"

#include "Core/Models/VideoCatalog.h"
#include "Core/State/VideoDraft.h"
#include "Features/Video/VideoPageController.h"
#include "Features/Video/VideoPageRules.h"
#include "Shared/Connections.h"

#include <QVariantMap>

namespace {

// Holds bare pointers to string literals, which live as long as the program, so a face can be
// returned by value and owns nothing.
struct EngineFace {
    const char16_t* badge;
    const char16_t* description;
    const char* icon;
};

// hailuo23 breaks out of the switch and gets the return below it. That return also covers a value
// without a case, so every path yields a complete face with no null pointer for engines() to
// convert.
EngineFace faceOf(const NRVideoModel& model)
{
    switch (model.value()) {
    case NRVideoModel::seedance25:
        return { u"最新", u"电影感运镜 · 中文语义强 · 1080p", "film" };
    case NRVideoModel::seedance20:
        return { u"稳定", u"成熟稳定 · 性价比高 · 1080p", "play.rectangle" };
    case NRVideoModel::hailuo23:
        break;
    }
    return { u"经典", u"经典稳定 · 1080P 可选（限 6s）", "waveform" };
}

} // namespace

VideoParameterPanels::VideoParameterPanels(VideoPageController& page)
    : QObject(&page)
    , m_page(page)
{
}

VideoParameterPanels::~VideoParameterPanels() = default;

void VideoParameterPanels::wireDraft()
{
    // The old connections go first: wiring the same draft twice would otherwise emit panelsChanged
    // twice for each change, and a replaced draft could still refresh the panels.
    Connections::disconnectAll(m_draftConnections);
    if (VideoDraft* draft = m_page.draft()) {
        // The braced list compiles only while all its signals have the same member pointer type; a
        // signal with another signature needs a connect of its own.
        for (auto signal : { &VideoDraft::modeChanged, &VideoDraft::modelChanged, &VideoDraft::durationChanged,
                 &VideoDraft::ratioChanged, &VideoDraft::resolutionChanged })
            m_draftConnections << connect(draft, signal, this, &VideoParameterPanels::panelsChanged);
    }
    // Emitted without a draft too, so that bindings drop the values of the previous one.
    Q_EMIT panelsChanged();
}

void VideoParameterPanels::setActivePanel(const QString& panel)
{
    // The title lookup doubles as the validity test: a name without a title is stored as no panel,
    // so an unknown name closes an open sheet.
    const QString value = VideoPage::panelTitle(panel).isEmpty() ? QString() : panel;
    if (m_activePanel == value)
        return;
    m_activePanel = value;
    Q_EMIT activePanelChanged();
}

QString VideoParameterPanels::panelTitle() const
{
    return VideoPage::panelTitle(m_activePanel);
}

// Without a draft the engines are still listed, whereas durations() and resolutions() return an
// empty list because their entries come from the draft's engine.
QVariantList VideoParameterPanels::engines() const
{
    QVariantList list;
    const VideoDraft* draft = m_page.draft();
    const QString chosen = draft ? draft->model() : QString();
    for (const NRVideoModel& model : NRVideoModel::allCases()) {
        const EngineFace face = faceOf(model);
        list << QVariantMap { { QStringLiteral("id"), model.rawValue() },
            { QStringLiteral("name"), model.displayName() },
            { QStringLiteral("badge"), QString::fromUtf16(face.badge) },
            { QStringLiteral("description"), QString::fromUtf16(face.description) },
            { QStringLiteral("icon"), QString::fromLatin1(face.icon) }, { QStringLiteral("price"), model.priceLabel() },
            { QStringLiteral("selected"), model.rawValue() == chosen } };
    }
    return list;
}

QVariantList VideoParameterPanels::durations() const
{
    QVariantList list;
    const VideoDraft* draft = m_page.draft();
    if (!draft)
        return list;
    for (qint64 seconds : draft->engine().durations())
        list << QVariantMap { { QStringLiteral("value"), seconds },
            { QStringLiteral("title"), QStringLiteral("%1 秒").arg(seconds) },
            { QStringLiteral("selected"), seconds == draft->duration() } };
    return list;
}

QVariantList VideoParameterPanels::resolutions() const
{
    QVariantList list;
    const VideoDraft* draft = m_page.draft();
    if (!draft)
        return list;
    for (const NRVideoResolution& resolution : draft->engine().resolutions())
        list << QVariantMap { { QStringLiteral("id"), resolution.id }, { QStringLiteral("title"), resolution.label },
            { QStringLiteral("selected"), resolution.id == draft->resolution() } };
    return list;
}

QString VideoParameterPanels::ratioLabel() const
{
    const VideoDraft* draft = m_page.draft();
    return VideoPage::ratioLabel(draft ? draft->mode() : QString());
}

// Without a draft the chips count as enabled, but chooseRatio() still does nothing then, since it
// tests the draft as well.
bool VideoParameterPanels::ratiosEnabled() const
{
    const VideoDraft* draft = m_page.draft();
    return !draft || draft->videoMode() != VideoMode::Image2Video;
}

void VideoParameterPanels::chooseMode(const QString& mode)
{
    if (VideoDraft* draft = m_page.draft())
        draft->setMode(mode);
}

void VideoParameterPanels::chooseEngine(const QString& id)
{
    if (VideoDraft* draft = m_page.draft())
        draft->setModel(id);
}

void VideoParameterPanels::chooseDuration(qint64 seconds)
{
    VideoDraft* draft = m_page.draft();
    if (!draft)
        return;
    draft->setDuration(seconds);
    const NRVideoModel engine = draft->engine();
    // The replacement is simply the second entry of the engine's list, so the order of that list
    // matters here. The size test keeps at(1) in range; an engine with a single resolution keeps
    // what it has. The new duration is already in the draft when the resolution changes.
    if (!engine.isComboAllowed(draft->resolution(), seconds) && engine.resolutions().size() > 1)
        draft->selectResolution(engine.resolutions().at(1).id);
}

void VideoParameterPanels::chooseRatio(const QString& ratio)
{
    // The ratio follows the first frame in image-to-video: the chips are inert.
    if (VideoDraft* draft = m_page.draft(); draft && ratiosEnabled())
        draft->setRatio(ratio);
}

void VideoParameterPanels::chooseResolution(const QString& id)
{
    if (VideoDraft* draft = m_page.draft())
        draft->selectResolution(id);
}

#include "moc_VideoParameterPanels.cpp"
