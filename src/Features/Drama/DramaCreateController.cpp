/*
 * Turns the sheet's inputs into one creation call on the store's project list. Setters skip an
 * unchanged value and otherwise announce it through the one shared formChanged signal. Labels,
 * costs and button state are computed on each read rather than cached, so every source they depend
 * on (prices, story text, credits, the list's progress) is wired to that same signal. On submit
 * the inputs are checked, copied into a coroutine that outlives the call, and finished follows
 * only when that coroutine gets a project id back.
 */
#include "Features/Drama/DramaCreateController.h"

#include "Core/State/AppState.h"
#include "Core/State/PricingStore.h"
#include "Features/Drama/DramaStore.h"
#include "Shared/APIModels/ModelSupport.h"
#include "Shared/ScopeGuard.h"

#include <QCoreApplication>

#include <QCoro/QCoroTask>

namespace {

// Written by secondsItems and secondsLabel and stripped again by pickSeconds, so "10s / 镜" reads
// back as 10 only while all three share this text.
const QString secondsSuffix = QStringLiteral("s / 镜");

} // namespace

// An empty catalogue still gives a usable form: no style, 5 seconds and the "narrator" voice.
// Account and store arrive later through their setters, which make their own connections.
DramaCreateController::DramaCreateController(QObject* parent)
    : QObject(parent)
    , m_story(new EditorText(QStringLiteral("创建时一并提交"), this))
    , m_style(DramaCatalog::styles().value(0))
    , m_episodeSec(DramaCatalog::episodeSecOptions().value(0, 5))
    , m_voicePreset(DramaCatalog::voicePresets().isEmpty() ? QStringLiteral("narrator")
                                                           : DramaCatalog::voicePresets().first().first)
    , m_arguments(QCoreApplication::arguments())
{
    connect(&PricingStore::shared(), &PricingStore::pricingChanged, this, &DramaCreateController::formChanged);
    connect(m_story, &EditorText::inputChanged, this, &DramaCreateController::formChanged);
}

DramaCreateController::~DramaCreateController() = default;

void DramaCreateController::setAppState(AppState* appState)
{
    if (m_appState == appState)
        return;
    // Without this the previous account would go on refreshing the form. If it was already
    // destroyed the QPointer is null, and Qt has dropped its connections itself.
    if (m_appState)
        disconnect(m_appState, nullptr, this, nullptr);
    m_appState = appState;
    if (appState)
        connect(appState, &AppState::creditsChanged, this, &DramaCreateController::formChanged);
    Q_EMIT appStateChanged();
    Q_EMIT formChanged();
}

void DramaCreateController::setStore(DramaStore* store)
{
    if (m_store == store)
        return;
    // The connections below are made on the store's list, not on the store, so that is the object
    // to disconnect from.
    if (m_store)
        disconnect(m_store->list(), nullptr, this, nullptr);
    m_store = store;
    if (store) {
        connect(store->list(), &DramaProjectList::creatingChanged, this, &DramaCreateController::formChanged);
        connect(store->list(), &DramaProjectList::createStageChanged, this, &DramaCreateController::formChanged);
    }
    Q_EMIT storeChanged();
    Q_EMIT formChanged();
}

void DramaCreateController::setMode(const QString& mode)
{
    // Any text other than "manual" selects the AI mode, so mode() returns one of just two values.
    const QString next = mode == QLatin1String("manual") ? mode : QStringLiteral("ai");
    if (m_mode != next) {
        m_mode = next;
        Q_EMIT formChanged();
    }
    // Runs even when the mode stays the same: a message about the other mode's missing input must
    // not linger.
    setLocalError({});
}

void DramaCreateController::setTitle(const QString& title)
{
    // Cutting by graphemes keeps a combined character whole. With 60 characters stored, typing one
    // more gives a cut equal to the stored title, which is the case handled next.
    const QString cut = ModelSupport::leftGraphemes(title, titleLimit);
    if (m_title == cut) {
        // The field may still hold the longer text it was given: tell it.
        if (cut != title)
            Q_EMIT formChanged();
        return;
    }
    m_title = cut;
    Q_EMIT formChanged();
}

void DramaCreateController::setSynopsis(const QString& synopsis)
{
    // Emits nothing itself: the story's inputChanged is already connected to formChanged.
    m_story->setInput(synopsis);
}

void DramaCreateController::setStyle(const QString& style)
{
    if (m_style == style)
        return;
    m_style = style;
    Q_EMIT formChanged();
}

void DramaCreateController::setVoicePreset(const QString& id)
{
    if (m_voicePreset == id)
        return;
    m_voicePreset = id;
    Q_EMIT formChanged();
}

bool DramaCreateController::creating() const
{
    return m_store && m_store->list()->creating();
}

bool DramaCreateController::canSubmit() const
{
    // Two flags, because m_submitting is set by this sheet while creating() reflects the list,
    // which may be busy with a creation started elsewhere.
    if (creating() || m_submitting)
        return false;
    return aiMode() ? m_story->hasWords() : !m_title.trimmed().isEmpty();
}

QString DramaCreateController::submitTitle() const
{
    return aiMode() ? QStringLiteral("AI 拆解并创建") : QStringLiteral("创建空项目");
}

QStringList DramaCreateController::secondsItems()
{
    QStringList items;
    for (qint64 seconds : DramaCatalog::episodeSecOptions())
        items << QString::number(seconds) + secondsSuffix;
    return items;
}

QString DramaCreateController::secondsLabel() const
{
    return QString::number(m_episodeSec) + secondsSuffix;
}

QStringList DramaCreateController::voiceLabels()
{
    QStringList labels;
    for (const auto& preset : DramaCatalog::voicePresets())
        labels << preset.second;
    return labels;
}

QString DramaCreateController::voiceLabel() const
{
    for (const auto& preset : DramaCatalog::voicePresets()) {
        if (preset.first == m_voicePreset)
            return preset.second;
    }
    return QStringLiteral("旁白");
}

qint64 DramaCreateController::frameRate() const
{
    return DramaBoard::frameRate();
}

qint64 DramaCreateController::videoRatePerSec() const
{
    return DramaBoard::videoRatePerSec();
}

qint64 DramaCreateController::perShotCost() const
{
    // With a frame rate of 10 and 3 per video second, a 5-second shot costs 10 + 3 × 5 = 25.
    // Saturating arithmetic stops at the end of the qint64 range, where plain overflow would be
    // undefined.
    return ModelSupport::saturatingAdd(frameRate(), ModelSupport::saturatingMul(videoRatePerSec(), m_episodeSec));
}

QString DramaCreateController::estimateLead() const
{
    return aiMode() ? QStringLiteral("约 4–8 镜 · 整集预估 ") : QStringLiteral("每镜约 ");
}

QString DramaCreateController::estimateFigure() const
{
    const qint64 shot = perShotCost();
    if (!aiMode())
        return QStringLiteral("%1 积分").arg(shot);
    // The factors 4 and 8 are the shot counts named in estimateLead and are repeated in
    // estimateAccessibility, so change them together. At 25 a shot this reads "100–200 积分".
    return QStringLiteral("%1–%2 积分")
        .arg(ModelSupport::saturatingMul(4, shot))
        .arg(ModelSupport::saturatingMul(8, shot));
}

QString DramaCreateController::estimateTail() const
{
    return aiMode() ? QString() : QStringLiteral("（静帧+视频），按实际分镜计");
}

QString DramaCreateController::estimateAccessibility() const
{
    const qint64 shot = perShotCost();
    if (!aiMode())
        return QStringLiteral("每镜约 %1 积分").arg(shot);
    return QStringLiteral("预估 %1 到 %2 积分")
        .arg(ModelSupport::saturatingMul(4, shot))
        .arg(ModelSupport::saturatingMul(8, shot));
}

QString DramaCreateController::balanceText() const
{
    // An unknown balance gives an empty text, whereas a known balance of zero still shows "余额 0".
    if (!m_appState || !m_appState->credits())
        return {};
    return QStringLiteral("余额 %1").arg(m_appState->credits()->balance);
}

QStringList DramaCreateController::stageRows()
{
    return { QStringLiteral("正在理解故事"), QStringLiteral("正在拆解大纲"), QStringLiteral("正在生成分镜脚本") };
}

int DramaCreateController::activeStage() const
{
    // Compared whole with the list's createStage, "…" included, so these must equal the stage
    // texts in DramaCalls. Their order must follow stageRows, because the index found here is the
    // row number.
    static const QStringList stages { QStringLiteral("正在理解故事…"), QStringLiteral("正在拆解大纲…"),
        QStringLiteral("正在生成分镜脚本…") };
    const int index = m_store ? int(stages.indexOf(m_store->list()->createStage())) : -1;
    // No store, no stage yet or an unknown text gives -1, which falls back to the first row.
    return index < 0 ? 0 : index;
}

void DramaCreateController::start()
{
    // The value is the argument after the flag; a flag that comes last has none and is ignored.
    const qsizetype at = m_arguments.indexOf(QStringLiteral("-demoDramaSynopsis"));
    // The story the sheet opens with: where its editing starts.
    if (at >= 0 && at + 1 < m_arguments.size())
        m_story->resetInput(m_arguments.at(at + 1));
    PricingStore::shared().startFetch(m_appState && m_appState->demoMode(), false);
}

void DramaCreateController::pickSeconds(const QString& label)
{
    QString digits = label;
    digits.remove(secondsSuffix);
    bool ok = false;
    const qint64 seconds = digits.toLongLong(&ok);
    // "10s / 镜" leaves "10" and gives 10; text that is not a number gives 5.
    const qint64 next = ok ? seconds : 5;
    if (m_episodeSec == next)
        return;
    m_episodeSec = next;
    Q_EMIT formChanged();
}

void DramaCreateController::pickVoice(const QString& label)
{
    for (const auto& preset : DramaCatalog::voicePresets()) {
        if (preset.second == label) {
            setVoicePreset(preset.first);
            return;
        }
    }
    setVoicePreset(QStringLiteral("narrator"));
}

void DramaCreateController::setLocalError(const QString& text)
{
    if (m_localError == text)
        return;
    m_localError = text;
    Q_EMIT formChanged();
}

void DramaCreateController::submit()
{
    // The whole story, not only the part its editor shows.
    const QString story = m_story->input().trimmed();
    const QString title = m_title.trimmed();
    if (aiMode() && story.isEmpty()) {
        setLocalError(QStringLiteral("先写一句故事简介，AI 才能拆解分镜"));
        return;
    }
    if (!aiMode() && title.isEmpty()) {
        setLocalError(QStringLiteral("手动搭建需要项目标题"));
        return;
    }
    // Clears an earlier message once the inputs pass, even if the check below then starts nothing.
    setLocalError({});
    // A double click reaches here before the store marks itself creating.
    if (!m_store || m_submitting || m_store->list()->creating())
        return;
    // Manual mode sends no synopsis, but the story stays in its editor for a switch back to AI
    // mode.
    const QString synopsis = aiMode() ? story : QString();
    // Everything is passed as a parameter and nothing captured: parameters are copied into the
    // coroutine frame, while captures would die with this temporary lambda at the first
    // suspension. The QPointers show whether the objects are still there.
    [](QPointer<DramaCreateController> self, QPointer<DramaProjectList> list, QString title, QString synopsis,
        QString style, qint64 seconds, QString voice) -> QCoro::Task<> {
        std::optional<QString> created;
        {
            // The inner block ends the busy state before finished is emitted, so whoever handles
            // that signal finds the sheet no longer submitting.
            const BusyFlag submitting(self.data(), &DramaCreateController::setSubmitting);
            created = co_await list->createProject(title, synopsis, style, seconds, voice);
        }
        // The controller may be destroyed during the call, and an empty result means that no
        // project was made, so the sheet stays open.
        if (self && created)
            Q_EMIT self->finished();
    }(this, m_store->list(), title, synopsis, m_style, m_episodeSec, m_voicePreset);
}

void DramaCreateController::setSubmitting(bool on)
{
    if (m_submitting == on)
        return;
    m_submitting = on;
    // canSubmit reads this flag, so the button has to be told.
    Q_EMIT formChanged();
}

#include "moc_DramaCreateController.cpp"
