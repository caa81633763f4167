#include "Features/Create/CreatePageController.h"

#include "Core/Brand/ModelBranding.h"
#include "Core/Design/ChargeNoticeCenter.h"
#include "Core/Design/RechargeCenter.h"
#include "Core/Design/ToastCenter.h"
#include "Core/Models/IndustryCatalog.h"
#include "Core/Models/ModelCatalog.h"
#include "Core/Platform/Clock.h"
#include "Core/Platform/LaunchOptions.h"
#include "Shared/NotificationCenter.h"
#include "Core/State/AppState.h"
#include "Core/State/CreateDraft.h"
#include "Core/State/GenerationStore.h"
#include "Core/State/IndustryStore.h"
#include "Core/State/PricingStore.h"
#include "Features/Create/CreateConsole.h"
#include "Features/Stage/StageFrame.h"
#include "Features/Stage/StageModel.h"
#include "Shared/APIError.h"

#include <QCoreApplication>

#include <chrono>

const QString CreatePageController::inspireToast = QStringLiteral("灵感咒语已填入");
const QString CreatePageController::clearedPromptToast = QStringLiteral("已清空咒语");
const QString CreatePageController::clearedNegativeToast = QStringLiteral("已清空负面词");
const QString CreatePageController::industryExitToast = QStringLiteral("已退出行业模式，回到通用模式");
const QString CreatePageController::rechargeTitle = QStringLiteral("积分不足");

namespace {

struct PanelInfo {
    const char16_t *id;
    const char16_t *title;
};
constexpr PanelInfo panels[] = {
    {u"model", u"引擎"}, {u"size", u"尺寸"}, {u"count", u"数量与选项"}, {u"reference", u"参考图"}, {u"industry", u"行业方案"},
};

struct EngineInfo {
    NRModel::Case engine;
    const char16_t *icon;
    const char16_t *description;
    const char16_t *cost;
};
constexpr EngineInfo engineInfos[] = {
    {NRModel::seedreamLite, u"bolt.fill", u"标准快速出图", u"10 分起"},
    {NRModel::seedreamPro, u"sparkle.magnifyingglass", u"高清精绘", u"15\u201330 分"},
    {NRModel::gptImage, u"crown.fill", u"高端精编辑", u"100 分"},
};

void toast(const QString &text, bool isError = false)
{
    ToastCenter::shared().show(text, isError);
}

template<typename T>
void disconnectAll(QList<T> &connections)
{
    for (const auto &c : connections)
        QObject::disconnect(c);
    connections.clear();
}

} // namespace

CreatePageController::CreatePageController(QObject *parent)
    : QObject(parent)
    , m_stage(new StageModel(this))
    , m_launchArguments(QCoreApplication::arguments())
{
    connect(&m_intake, &ReferenceIntake::refsProcessingChanged, this, &CreatePageController::panelsChanged);
    NotificationCenter::shared().observe(NRNotification::newGeneration, this, [this] { handleNewGeneration(); });
    NotificationCenter::shared().observe(NRNotification::pasteReferenceImage, this, [this] { handlePasteMenu(); });
    connect(&PricingStore::shared(), &PricingStore::pricingChanged, this, &CreatePageController::panelsChanged);
}

CreatePageController::~CreatePageController() = default;

// Dependencies -------------------------------------------------------------------

void CreatePageController::setAppState(AppState *appState)
{
    if (m_appState == appState)
        return;
    m_appState = appState;
    wireAppState();
    Q_EMIT dependenciesChanged();
}

void CreatePageController::setDraft(CreateDraft *draft)
{
    if (m_draft == draft)
        return;
    m_draft = draft;
    m_intake.setDraft(draft);
    wireDraft();
    Q_EMIT dependenciesChanged();
}

void CreatePageController::setGenStore(GenerationStore *store)
{
    if (m_genStore == store)
        return;
    m_genStore = store;
    wireGenStore();
    Q_EMIT dependenciesChanged();
}

QObject *CreatePageController::genStoreObject() const
{
    return m_genStore;
}

void CreatePageController::setGenStoreObject(QObject *store)
{
    setGenStore(qobject_cast<GenerationStore *>(store));
}

void CreatePageController::setIndustryStore(IndustryStore *store)
{
    if (m_industryStore == store)
        return;
    m_industryStore = store;
    wireIndustryStore();
    Q_EMIT dependenciesChanged();
}

void CreatePageController::wireDraft()
{
    disconnectAll(m_draftConnections);
    if (m_draft) {
        const auto console = [this] {
            Q_EMIT consoleChanged();
            Q_EMIT panelsChanged();
        };
        for (auto signal : {&CreateDraft::promptChanged, &CreateDraft::modelChanged, &CreateDraft::selectedRatioChanged,
                            &CreateDraft::selectedClarityChanged, &CreateDraft::sizeIdChanged, &CreateDraft::nChanged,
                            &CreateDraft::referenceImagesChanged, &CreateDraft::isSubmittingChanged,
                            &CreateDraft::lastIdentityAnchorChanged, &CreateDraft::promptPlaceholderOverrideChanged,
                            &CreateDraft::estimatedCreditsChanged, &CreateDraft::watermarkOffChanged})
            m_draftConnections << connect(m_draft, signal, this, console);
        m_draftConnections << connect(m_draft, &CreateDraft::negativePromptChanged, this,
                                      &CreatePageController::negativeChanged);
    }
    Q_EMIT consoleChanged();
    Q_EMIT panelsChanged();
    Q_EMIT negativeChanged();
}

void CreatePageController::wireAppState()
{
    disconnectAll(m_appStateConnections);
    if (m_appState) {
        m_appStateConnections << connect(m_appState, &AppState::createTabChanged, this,
                                         &CreatePageController::resetSessionStage);
        m_appStateConnections << connect(m_appState, &AppState::sectionChanged, this, [this] {
            if (m_appState && m_appState->section() != AppSection::Create)
                resetSessionStage();
        });
        m_appStateConnections << connect(m_appState, &AppState::industryContextChanged, this, [this] {
            Q_EMIT industryChanged();
            Q_EMIT consoleChanged();
        });
        m_appStateConnections << connect(m_appState, &AppState::userChanged, this,
                                         &CreatePageController::panelsChanged);
    }
    Q_EMIT industryChanged();
    Q_EMIT consoleChanged();
    Q_EMIT panelsChanged();
}

void CreatePageController::wireGenStore()
{
    disconnectAll(m_genStoreConnections);
    if (m_genStore) {
        const auto changed = [this] { generationsChanged(); };
        m_genStoreConnections << connect(m_genStore, &QAbstractItemModel::dataChanged, this, changed);
        m_genStoreConnections << connect(m_genStore, &QAbstractItemModel::rowsInserted, this, changed);
        m_genStoreConnections << connect(m_genStore, &QAbstractItemModel::rowsRemoved, this, changed);
        m_genStoreConnections << connect(m_genStore, &QAbstractItemModel::rowsMoved, this, changed);
        m_genStoreConnections << connect(m_genStore, &QAbstractItemModel::modelReset, this, changed);
        m_genStoreConnections << connect(m_genStore, &QAbstractItemModel::layoutChanged, this, changed);
    }
    m_lastSignatures = signatures();
    m_stage->setJobs(jobs());
    syncStageSelection();
}

void CreatePageController::wireIndustryStore()
{
    disconnectAll(m_industryConnections);
    if (m_industryStore) {
        m_industryConnections << connect(m_industryStore, &IndustryStore::industriesChanged, this,
                                         &CreatePageController::industryChanged);
        m_industryConnections << connect(m_industryStore, &IndustryStore::loadedChanged, this,
                                         &CreatePageController::industryChanged);
    }
    Q_EMIT industryChanged();
}

// Stage ------------------------------------------------------------------------------

QList<Generation> CreatePageController::jobs() const
{
    return m_genStore ? m_genStore->generations() : QList<Generation>();
}

QStringList CreatePageController::signatures() const
{
    QStringList list;
    for (const Generation &job : jobs())
        list << job.id + QLatin1Char('|') + job.status + QLatin1Char('|') + QString::number(job.images.size());
    return list;
}

void CreatePageController::generationsChanged()
{
    m_stage->setJobs(jobs());
    const QStringList now = signatures();
    if (now != m_lastSignatures) {
        const QStringList old = std::exchange(m_lastSignatures, now);
        handleGenerationsChange(old);
    }
    syncStageSelection();
}

void CreatePageController::handleGenerationsChange(const QStringList &oldSignatures)
{
    QHash<QString, QString> previous;
    for (const QString &signature : oldSignatures) {
        const QStringList parts = signature.split(QLatin1Char('|'), Qt::SkipEmptyParts);
        if (parts.isEmpty())
            continue;
        // Ids are unique in the store; should one repeat, its first status counts.
        if (!previous.contains(parts.at(0)))
            previous.insert(parts.at(0), parts.size() > 1 ? parts.at(1) : QString());
    }
    if (!previous.isEmpty()) {
        for (const Generation &job : jobs()) {
            if (job.status != QLatin1String("succeeded"))
                continue;
            const auto it = previous.constFind(job.id);
            if (it == previous.cend() || *it == QLatin1String("succeeded") || *it == QLatin1String("failed"))
                continue;
            const QList<StageFrame> frames = stageFrames(job);
            setSelectedFrameId(frames.isEmpty() ? QString() : frames.constFirst().id);
            return;
        }
    }
    if (m_selectedFrameId.isEmpty() || m_stage->indexOfId(m_selectedFrameId) >= 0)
        return;
    setSelectedFrameId(m_stage->count() > 0 ? m_stage->frameAt(0).id : QString());
}

QString CreatePageController::currentFrameId() const
{
    if (!m_selectedFrameId.isEmpty() && m_stage->indexOfId(m_selectedFrameId) >= 0)
        return m_selectedFrameId;
    return m_stage->count() > 0 ? m_stage->frameAt(0).id : QString();
}

void CreatePageController::setSelectedFrameId(const QString &id)
{
    if (m_selectedFrameId == id)
        return;
    m_selectedFrameId = id;
    syncStageSelection();
}

void CreatePageController::syncStageSelection()
{
    const QString current = currentFrameId();
    const bool changed = m_stage->selectedId() != current;
    m_stage->setSelectedId(current);
    Q_UNUSED(changed)
    Q_EMIT selectionChanged();
}

void CreatePageController::resetSessionStage()
{
    if (m_sessionGenIds.isEmpty() && m_selectedFrameId.isEmpty())
        return;
    if (!m_sessionGenIds.isEmpty()) {
        m_sessionGenIds.clear();
        Q_EMIT sessionGenIdsChanged();
    }
    setSelectedFrameId({});
}

void CreatePageController::selectFrame(const QString &frameId)
{
    setSelectedFrameId(frameId);
}

void CreatePageController::frameTapped(const QString &frameId)
{
    const int row = m_stage->indexOfId(frameId);
    if (row < 0)
        return;
    setSelectedFrameId(frameId);
    const Generation job = m_stage->frameAt(row).gen;
    if (!isActiveJobStatus(job.status)) {
        // The stage's copy may be older than the store's; open the latest.
        std::optional<Generation> latest;
        for (const Generation &g : jobs()) {
            if (g.id == job.id) {
                latest = g;
                break;
            }
        }
        setDetailGen(latest ? latest : std::optional<Generation>(job));
    }
}

void CreatePageController::closeDetail()
{
    setDetailGen(std::nullopt);
}

void CreatePageController::setDetailGen(const std::optional<Generation> &gen)
{
    if (m_detailGen == gen)
        return;
    m_detailGen = gen;
    Q_EMIT detailGenChanged();
}

QVariant CreatePageController::detailGenValue() const
{
    return m_detailGen ? QVariant::fromValue(*m_detailGen) : QVariant::fromValue(nullptr);
}

void CreatePageController::stageTapped()
{
    requestPromptFocus(false);
}

void CreatePageController::inspire(const QString &spell)
{
    if (!m_draft)
        return;
    m_draft->setPrompt(spell);
    requestPromptFocus(true);
    toast(inspireToast);
}

double CreatePageController::stageSide(double width, double height) const
{
    return CreateConsole::stageSide(width, height);
}

double CreatePageController::consoleColumnWidth(double width) const
{
    return CreateConsole::consoleColumnWidth(width);
}

// Start ------------------------------------------------------------------------------

QCoro::Task<> CreatePageController::start()
{
    QPointer<CreatePageController> self(this);
    if (m_genStore) {
        const bool demo = m_appState && m_appState->demoMode();
        co_await m_genStore->refresh(demo);
        if (!self)
            co_return;
    }
    if (m_selectedFrameId.isEmpty() && m_stage->count() > 0)
        setSelectedFrameId(m_stage->frameAt(0).id);
    if (LaunchOptions::parse(m_launchArguments).demoFocus) {
        co_await Clock::shared().sleep(std::chrono::milliseconds(1000));
        if (!self)
            co_return;
        requestPromptFocus(true);
    }
}

void CreatePageController::startPage()
{
    start();
}

void CreatePageController::requestPromptFocus(bool focus)
{
    setPromptFocused(focus);
    Q_EMIT promptFocusRequested(focus);
}

void CreatePageController::setPromptFocused(bool focused)
{
    if (m_promptFocused == focused)
        return;
    m_promptFocused = focused;
    Q_EMIT promptFocusedChanged();
}

bool CreatePageController::imageTabShown() const
{
    return m_appState && m_appState->section() == AppSection::Create && m_appState->createTab() == CreateTab::Image;
}

void CreatePageController::handleNewGeneration()
{
    if (!m_appState)
        return;
    if (m_appState->section() != AppSection::Create)
        m_appState->setSection(AppSection::Create);
    if (m_appState->createTab() != CreateTab::Image)
        m_appState->setCreateTab(CreateTab::Image);
    requestPromptFocus(true);
}

void CreatePageController::handlePasteMenu()
{
    if (imageTabShown())
        m_intake.pasteReferenceImagesFromPasteboard();
}

bool CreatePageController::pasteCommand()
{
    if (!m_appState || m_appState->createTab() != CreateTab::Image)
        return false;
    return m_intake.pasteCommand();
}

bool CreatePageController::handleDrop(const QList<QUrl> &urls, const QByteArray &imageData)
{
    return m_intake.handleDrop(urls, imageData);
}

// Console ---------------------------------------------------------------------------

bool CreatePageController::promptEmpty() const
{
    return !m_draft || m_draft->prompt().trimmed().isEmpty();
}

bool CreatePageController::showPlaceholder() const
{
    return !m_draft || m_draft->prompt().isEmpty();
}

QString CreatePageController::placeholderText() const
{
    std::optional<QString> industryPlaceholder;
    if (const std::optional<NRIndustry> current = industry())
        industryPlaceholder = IndustryCatalog::promptPlaceholder(*current);
    return CreateConsole::placeholder(m_draft ? m_draft->promptPlaceholderOverride() : std::nullopt,
                                      industryPlaceholder);
}

QString CreatePageController::engineLabel() const
{
    return brandedModelName(m_draft ? m_draft->model() : QString());
}

QString CreatePageController::sizeSummary() const
{
    if (!m_draft)
        return {};
    return CreateConsole::sizeSummary(m_draft->model(), m_draft->sizeId(), m_draft->selectedRatio(),
                                      m_draft->selectedClarity());
}

QString CreatePageController::countTitle() const
{
    return CreateConsole::countTitle(m_draft ? m_draft->n() : 1);
}

QString CreatePageController::referenceTitle() const
{
    return CreateConsole::referenceTitle(m_draft ? m_draft->referenceCount() : 0);
}

QString CreatePageController::generateTitle() const
{
    return QStringLiteral("成像 · %1 积分").arg(m_draft ? m_draft->estimatedCredits() : 0);
}

bool CreatePageController::submitting() const
{
    return m_draft && m_draft->isSubmitting();
}

bool CreatePageController::canGenerate() const
{
    return m_draft && !promptEmpty() && !submitting();
}

QString CreatePageController::identityAnchor() const
{
    return m_draft ? m_draft->lastIdentityAnchor().value_or(QString()) : QString();
}

void CreatePageController::setErrorText(const QString &text)
{
    if (m_errorText == text)
        return;
    m_errorText = text;
    Q_EMIT errorTextChanged();
}

void CreatePageController::setInsufficientCreditsText(const std::optional<QString> &text)
{
    if (m_insufficientCreditsText == text)
        return;
    m_insufficientCreditsText = text;
    Q_EMIT insufficientCreditsTextChanged();
}

void CreatePageController::clearPrompt()
{
    if (!m_draft)
        return;
    m_draft->setPrompt(QString());
    toast(clearedPromptToast);
}

void CreatePageController::commandReturn()
{
    if (promptEmpty() || submitting())
        return;
    startSubmit();
}

void CreatePageController::startSubmit()
{
    submit();
}

QCoro::Task<> CreatePageController::submit()
{
    QPointer<CreatePageController> self(this);
    QPointer<CreateDraft> draft = m_draft;
    QPointer<GenerationStore> store = m_genStore;
    if (!draft || !store || draft->isSubmitting())
        co_return;

    if (CreateConsole::graphemeCount(draft->prompt().trimmed()) > CreateConsole::promptLimit) {
        setErrorText(CreateConsole::promptTooLongText);
        toast(CreateConsole::promptTooLongText, true);
        co_return;
    }
    setErrorText({});

    const qint64 estimate = draft->estimatedCredits();
    const QString label = brandedModelName(draft->model());
    const QStringList notes = NRPricing::surchargeNotes(draft->engine(), draft->sizeId(), draft->n(),
                                                        draft->referenceCount() > 0);
    draft->setIsSubmitting(true);

    std::optional<Generation> job;
    std::optional<APIError> apiError;
    bool otherError = false;
    try {
        const bool demo = m_appState && m_appState->demoMode();
        Generation submitted = co_await store->submit(draft, demo);
        job = std::move(submitted);
    } catch (const APIError &error) {
        apiError = error;
    } catch (...) {
        otherError = true;
    }

    if (!self || !draft) {
        if (draft)
            draft->setIsSubmitting(false);
        co_return;
    }

    if (!job) {
        if (apiError && apiError->cancelled) {
            // The session ended under the submit: nothing to report.
        } else if (apiError && CreateConsole::isCreditShortage(apiError->status, apiError->message)) {
            setInsufficientCreditsText(apiError->message);
        } else {
            const QString message = apiError ? apiError->message : CreateConsole::submitFailedText;
            Q_UNUSED(otherError)
            setErrorText(message);
            toast(message, true);
        }
        draft->setIsSubmitting(false);
        co_return;
    }

    requestPromptFocus(false);
    // The store has already emptied the prompt and the references when they
    // still held what was sent; text typed during the wait is kept.
    draft->setPromptPlaceholderOverride(std::nullopt);
    m_sessionGenIds.prepend(job->id);
    Q_EMIT sessionGenIdsChanged();
    const QList<StageFrame> frames = stageFrames(*job);
    setSelectedFrameId(frames.isEmpty() ? QString() : frames.constFirst().id);

    const bool demoNow = m_appState && m_appState->demoMode();
    QStringList sublineParts{label};
    sublineParts << notes;
    if (demoNow)
        sublineParts << QStringLiteral("登录后按价扣积分");
    ChargeNoticeCenter::Notice notice;
    notice.subline = sublineParts.join(QStringLiteral(" · "));
    notice.demo = demoNow;
    if (demoNow) {
        notice.title = QStringLiteral("演示模式");
        notice.headline = QStringLiteral("不扣积分");
    } else {
        notice.title = QStringLiteral("已加入成像槽");
        notice.headline = QStringLiteral("本次消耗 %1 积分").arg(job->creditsCost.value_or(estimate));
    }
    ChargeNoticeCenter::shared().show(notice, 2.2);

    if (m_appState && !m_appState->demoMode()) {
        QPointer<AppState> appState = m_appState;
        try {
            co_await appState->refreshMe();
        } catch (...) {
            // The balance stays as it was; the job is submitted either way.
        }
    }
    if (draft)
        draft->setIsSubmitting(false);
}

void CreatePageController::goRecharge()
{
    setInsufficientCreditsText(std::nullopt);
    RechargeCenter::shared().open();
}

void CreatePageController::dismissInsufficientCredits()
{
    setInsufficientCreditsText(std::nullopt);
}

// Panels -----------------------------------------------------------------------------

void CreatePageController::setActivePanel(const QString &panel)
{
    QString value;
    for (const PanelInfo &info : panels) {
        if (panel == QStringView(info.id))
            value = panel;
    }
    if (m_activePanel == value)
        return;
    m_activePanel = value;
    Q_EMIT activePanelChanged();
}

QString CreatePageController::activePanelTitle() const
{
    for (const PanelInfo &info : panels) {
        if (m_activePanel == QStringView(info.id))
            return QString::fromUtf16(info.title);
    }
    return {};
}

void CreatePageController::setEditingNegative(bool on)
{
    if (m_editingNegative == on)
        return;
    m_editingNegative = on;
    Q_EMIT editingNegativeChanged();
}

QVariantList CreatePageController::engineCards() const
{
    QVariantList cards;
    const QString current = m_draft ? m_draft->model() : QString();
    for (const EngineInfo &info : engineInfos) {
        const NRModel engine(info.engine);
        const std::optional<QString> price = PricingStore::shared().costLabel(engine);
        cards << QVariantMap{
            {QStringLiteral("id"), engine.rawValue()},
            {QStringLiteral("label"), brandedModelName(engine.rawValue())},
            {QStringLiteral("icon"), QString::fromUtf16(info.icon)},
            {QStringLiteral("description"), QString::fromUtf16(info.description)},
            {QStringLiteral("costText"), price.value_or(QString::fromUtf16(info.cost))},
            {QStringLiteral("ratioBadge"), engine.supportedRatiosLabel()},
            {QStringLiteral("selected"), engine.rawValue() == current},
        };
    }
    return cards;
}

void CreatePageController::selectEngine(const QString &engineId)
{
    if (!m_draft || !NRModel::fromRawValue(engineId))
        return;
    const QString oldEngine = m_draft->model();
    const QString oldSize = m_draft->sizeId();
    const QString oldRatio = m_draft->selectedRatio();
    m_draft->setModel(engineId);
    if (const std::optional<QString> notice = CreateConsole::engineChangeNotice(
            oldEngine, oldSize, oldRatio, engineId, m_draft->sizeId(), m_draft->selectedRatio()))
        ToastCenter::shared().show(*notice, false, 3.0);
}

bool CreatePageController::usesSizeList() const
{
    return m_draft && m_draft->engine() == NRModel(NRModel::gptImage);
}

QVariantList CreatePageController::sizeOptions() const
{
    QVariantList options;
    if (!usesSizeList())
        return options;
    for (const NRSize &row : m_draft->engine().sizes()) {
        options << QVariantMap{{QStringLiteral("id"), row.id},
                               {QStringLiteral("title"), row.ratio + QStringLiteral(" · ") + CreateConsole::timesSize(row.id)},
                               {QStringLiteral("selected"), row.id == m_draft->sizeId()}};
    }
    return options;
}

QStringList CreatePageController::ratioOptions() const
{
    return m_draft && !usesSizeList() ? m_draft->engine().ratios() : QStringList();
}

QStringList CreatePageController::clarityOptions() const
{
    return m_draft && !usesSizeList() ? m_draft->engine().clarities() : QStringList();
}

QString CreatePageController::outputSizeText() const
{
    return m_draft ? QStringLiteral("输出 ") + CreateConsole::timesSize(m_draft->sizeId()) + QStringLiteral(" 像素")
                   : QString();
}

void CreatePageController::selectRatio(const QString &ratio)
{
    if (!m_draft)
        return;
    m_draft->setSelectedRatio(ratio);
    m_draft->applyRatioClarity();
}

void CreatePageController::selectClarity(const QString &clarity)
{
    if (!m_draft)
        return;
    m_draft->setSelectedClarity(clarity);
    m_draft->applyRatioClarity();
}

void CreatePageController::selectSize(const QString &sizeId)
{
    if (m_draft)
        m_draft->setSizeId(sizeId);
}

void CreatePageController::setCount(int n)
{
    if (m_draft)
        m_draft->setN(std::clamp(n, 1, 4));
}

void CreatePageController::setWatermarkOff(bool on)
{
    if (m_draft)
        m_draft->setWatermarkOff(on);
}

bool CreatePageController::showWatermarkSwitch() const
{
    return m_appState && m_appState->user() && m_appState->user()->phone.has_value();
}

QString CreatePageController::referenceHint() const
{
    return CreateConsole::referenceHint(referenceLimit());
}

bool CreatePageController::canAddReference() const
{
    return m_intake.count() < referenceLimit();
}

void CreatePageController::removeReference(int index)
{
    if (!m_draft || index < 0 || index >= m_draft->referenceCount())
        return;
    m_draft->removeReferenceImage(index);
    if (m_draft->referenceCount() == 0)
        m_draft->setPromptPlaceholderOverride(std::nullopt);
}

void CreatePageController::loadPricing()
{
    PricingStore::shared().startFetch(m_appState && m_appState->demoMode(), false);
}

void CreatePageController::loadIndustries()
{
    if (!m_industryStore)
        return;
    // A failed load is silent by design; fetch never throws.
    m_industryStore->fetch(m_appState && m_appState->demoMode(), false);
}

// Industry mode ----------------------------------------------------------------------

std::optional<NRIndustry> CreatePageController::industry() const
{
    if (!m_appState)
        return std::nullopt;
    const QVariant value = m_appState->industryContext();
    if (value.metaType() != QMetaType::fromType<NRIndustry>())
        return std::nullopt;
    return value.value<NRIndustry>();
}

QString CreatePageController::industryName() const
{
    const std::optional<NRIndustry> current = industry();
    return current ? current->name : QString();
}

QString CreatePageController::industryChipAccessibleName() const
{
    return QStringLiteral("行业模式：") + industryName() + QStringLiteral("，点按切换行业");
}

QStringList CreatePageController::styleChips() const
{
    const std::optional<NRIndustry> current = industry();
    return current ? IndustryCatalog::styleChips().value(current->slug) : QStringList();
}

QString CreatePageController::negativeCapsuleTitle() const
{
    return CreateConsole::negativeCapsuleTitle(m_draft ? m_draft->negativePrompt() : QString());
}

QString CreatePageController::negativeCapsuleAccessibleName() const
{
    return CreateConsole::negativeCapsuleAccessibleName(m_draft ? m_draft->negativePrompt() : QString());
}

bool CreatePageController::negativeClearable() const
{
    return m_draft && !m_draft->negativePrompt().trimmed().isEmpty();
}

void CreatePageController::clearNegativePrompt()
{
    if (!m_draft)
        return;
    m_draft->setNegativePrompt(QString());
    toast(clearedNegativeToast);
}

QVariantList CreatePageController::industryCards() const
{
    QVariantList cards;
    if (!m_industryStore)
        return cards;
    const std::optional<NRIndustry> current = industry();
    for (const NRIndustry &preset : m_industryStore->industries()) {
        QString engine;
        if (preset.presetModel && NRModel::fromRawValue(*preset.presetModel))
            engine = brandedModelName(*preset.presetModel);
        QString subtitle = preset.tagline.value_or(QString());
        if (!preset.tagline)
            subtitle = preset.heroSub.value_or(QString());
        cards << QVariantMap{
            {QStringLiteral("slug"), preset.slug},
            {QStringLiteral("name"), preset.name},
            {QStringLiteral("subtitle"), subtitle},
            {QStringLiteral("engineLabel"), engine},
            {QStringLiteral("templateText"), QStringLiteral("模板 ×%1").arg(preset.templateCount)},
            {QStringLiteral("current"), current && current->slug == preset.slug},
        };
    }
    return cards;
}

QString CreatePageController::industryListText() const
{
    if (m_industryStore && !m_industryStore->industries().isEmpty())
        return {};
    return m_industryStore && m_industryStore->loaded() ? QStringLiteral("暂无可用行业方案")
                                                        : QStringLiteral("行业方案加载中…");
}

void CreatePageController::appendStylePrompt(const QString &phrase)
{
    if (!m_draft)
        return;
    m_draft->setPrompt(CreateConsole::appendStyle(m_draft->prompt(), phrase));
    toast(QStringLiteral("已追加「") + phrase + QStringLiteral("」"));
}

void CreatePageController::enterIndustry(const QString &slug)
{
    if (!m_appState || !m_draft || !m_industryStore)
        return;
    for (const NRIndustry &preset : m_industryStore->industries()) {
        if (preset.slug != slug)
            continue;
        m_appState->enterIndustry(preset, *m_draft);
        setActivePanel({});
        toast(QStringLiteral("已进入") + preset.name + QStringLiteral("行业模式"));
        return;
    }
}

void CreatePageController::exitIndustry()
{
    if (!m_appState || !m_draft)
        return;
    m_appState->setIndustryContext(QVariant());
    m_draft->clearIndustry();
    toast(industryExitToast);
}

void CreatePageController::exitIndustryFromPanel()
{
    if (!m_appState || !m_draft)
        return;
    m_appState->setIndustryContext(QVariant());
    m_draft->clearIndustry();
    setActivePanel({});
    toast(industryExitToast);
}
