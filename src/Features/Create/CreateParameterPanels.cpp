/*
 * Computes what the parameter panels show from the page's draft each time QML reads it, and writes
 * each choice straight back to that draft. Apart from the id of the open panel no shown value is
 * stored here, so the display stays current through panelsChanged, which is fed by the draft, the
 * user, the intake and the price store. A getter that starts to read another source needs that
 * source's signal connected as well. Sizes are offered in one of two ways, as a single list or as
 * ratio and clarity, and usesSizeList() decides which.
 */
#include "Features/Create/CreateParameterPanels.h"

#include "Core/Brand/ModelBranding.h"
#include "Core/Design/ToastCenter.h"
#include "Core/Models/ModelCatalog.h"
#include "Core/State/AppState.h"
#include "Core/State/CreateDraft.h"
#include "Core/State/PricingStore.h"
#include "Features/Create/CreateConsole.h"
#include "Features/Create/CreatePageController.h"
#include "Features/Create/ReferenceIntake.h"
#include "Shared/Connections.h"

#include <QVariantMap>

#include <algorithm>

namespace {

// The ids here are the ones setActivePanel() accepts, so a panel without a row cannot be opened.
struct PanelInfo {
    const char16_t* id;
    const char16_t* title;
};
constexpr PanelInfo panels[] = {
    { u"model", u"引擎" },
    { u"size", u"尺寸" },
    { u"count", u"数量与选项" },
    { u"reference", u"参考图" },
    { u"industry", u"行业方案" },
};

// One engine card's fixed texts, in the order the cards appear. The cost is a fallback for when
// the price store has no label for the engine.
struct EngineInfo {
    NRModel::Case engine;
    const char16_t* icon;
    const char16_t* description;
    const char16_t* cost;
};
constexpr EngineInfo engineInfos[] = {
    { NRModel::seedreamLite, u"bolt.fill", u"标准快速出图", u"10 分起" },
    { NRModel::seedreamPro, u"sparkle.magnifyingglass", u"高清精绘", u"15\u201330 分" },
    { NRModel::gptImage, u"crown.fill", u"高端精编辑", u"100 分" },
};

} // namespace

CreateParameterPanels::CreateParameterPanels(CreatePageController& page)
    : QObject(&page)
    , m_page(page)
{
    // These two sources stay the same for the life of the panels, so they are connected once here;
    // the draft and the application state can be swapped and have wire methods instead.
    connect(page.intake(), &ReferenceIntake::refsProcessingChanged, this, &CreateParameterPanels::panelsChanged);
    connect(&PricingStore::shared(), &PricingStore::pricingChanged, this, &CreateParameterPanels::panelsChanged);
}

CreateParameterPanels::~CreateParameterPanels() = default;

void CreateParameterPanels::wireDraft()
{
    // Without this the former draft would go on triggering updates, and wiring the same draft
    // twice would double them.
    Connections::disconnectAll(m_draftConnections);
    if (CreateDraft* draft = m_page.draft()) {
        // The braced list compiles because these signals share one member pointer type; a signal
        // with other parameters needs its own connect.
        for (auto signal :
            { &CreateDraft::modelChanged, &CreateDraft::selectedRatioChanged, &CreateDraft::selectedClarityChanged,
                &CreateDraft::sizeIdChanged, &CreateDraft::referenceImagesChanged, &CreateDraft::watermarkOffChanged })
            m_draftConnections << connect(draft, signal, this, &CreateParameterPanels::panelsChanged);
    }
    // Sent for a null draft too, so that QML drops the values of the one before.
    Q_EMIT panelsChanged();
}

void CreateParameterPanels::wireAppState()
{
    Connections::disconnectAll(m_appStateConnections);
    if (AppState* appState = m_page.appState()) {
        // The watermark switch is there for a user with a phone.
        m_appStateConnections << connect(appState, &AppState::userChanged, this, &CreateParameterPanels::panelsChanged);
    }
    Q_EMIT panelsChanged();
}

void CreateParameterPanels::setActivePanel(const QString& panel)
{
    // Stays empty unless a row matches. With "size" open, "count" switches panels, an unknown id
    // closes the sheet, and "size" again changes nothing and sends no signal.
    QString value;
    for (const PanelInfo& info : panels) {
        if (panel == QStringView(info.id))
            value = panel;
    }
    if (m_activePanel == value)
        return;
    m_activePanel = value;
    Q_EMIT activePanelChanged();
}

QString CreateParameterPanels::activePanelTitle() const
{
    for (const PanelInfo& info : panels) {
        if (m_activePanel == QStringView(info.id))
            return QString::fromUtf16(info.title);
    }
    return {};
}

// Engine ------------------------------------------------------------------------------

QVariantList CreateParameterPanels::engineCards() const
{
    QVariantList cards;
    const CreateDraft* draft = m_page.draft();
    // Without a draft the cards are still listed, compared against an empty id.
    const QString current = draft ? draft->model() : QString();
    for (const EngineInfo& info : engineInfos) {
        const NRModel engine(info.engine);
        const std::optional<QString> price = PricingStore::shared().costLabel(engine);
        cards << QVariantMap {
            { QStringLiteral("id"), engine.rawValue() },
            { QStringLiteral("label"), brandedModelName(engine.rawValue()) },
            { QStringLiteral("icon"), QString::fromUtf16(info.icon) },
            { QStringLiteral("description"), QString::fromUtf16(info.description) },
            { QStringLiteral("costText"), price.value_or(QString::fromUtf16(info.cost)) },
            { QStringLiteral("ratioBadge"), engine.supportedRatiosLabel() },
            { QStringLiteral("selected"), engine.rawValue() == current },
        };
    }
    return cards;
}

void CreateParameterPanels::selectEngine(const QString& engineId)
{
    CreateDraft* draft = m_page.draft();
    // An id that names no known engine is dropped before the draft is touched.
    if (!draft || !NRModel::fromRawValue(engineId))
        return;
    // Copied before setModel(), because the ratio lookup and the notice below need the values the
    // user had under the former engine.
    const QString oldEngine = draft->model();
    const QString oldSize = draft->sizeId();
    const QString oldRatio = draft->selectedRatio();
    draft->setModel(engineId);
    // An engine without the old ratio takes the size nearest it in shape, so
    // the notice that names "the nearest" is true.
    const QString before = CreateConsole::ratioOfSize(oldEngine, oldSize, oldRatio);
    // engine() is already the new one here. If the old size was 16:9 and the new engine lists
    // 16:9, this block is skipped and the draft stays as setModel() left it.
    if (!draft->engine().ratios().contains(before)) {
        // The clarity is read after the switch, so it is the one the draft holds under the new
        // engine. With no match the draft is left alone.
        if (const std::optional<NRSize> nearest
            = CreateConsole::nearestSize(engineId, before, draft->selectedClarity())) {
            // All three are written together so that size, ratio and clarity describe the same
            // row.
            draft->setSizeId(nearest->id);
            draft->setSelectedRatio(nearest->ratio);
            draft->setSelectedClarity(nearest->clarity);
        }
    }
    // Must follow the adjustment above, since it compares the old choice with the size and ratio
    // the draft ends up with.
    if (const std::optional<QString> notice = CreateConsole::engineChangeNotice(
            oldEngine, oldSize, oldRatio, engineId, draft->sizeId(), draft->selectedRatio()))
        ToastCenter::shared().show(*notice, false, 3.0);
}

void CreateParameterPanels::loadPricing()
{
    const AppState* appState = m_page.appState();
    // Without an application state the fetch runs as not in demo mode.
    PricingStore::shared().startFetch(appState && appState->demoMode(), false);
}

// Size ---------------------------------------------------------------------------------

bool CreateParameterPanels::usesSizeList() const
{
    const CreateDraft* draft = m_page.draft();
    // Splits the size panel in two: for this engine sizeOptions() is filled and the ratio and
    // clarity lists are empty, for the others it is the reverse. Without a draft all three are
    // empty.
    return draft && draft->engine() == NRModel(NRModel::gptImage);
}

QVariantList CreateParameterPanels::sizeOptions() const
{
    QVariantList options;
    if (!usesSizeList())
        return options;
    const CreateDraft* draft = m_page.draft();
    for (const NRSize& row : draft->engine().sizes()) {
        // The id stays in its raw form, because it is compared with the draft's and comes back
        // through selectSize(); the title is for display.
        options << QVariantMap { { QStringLiteral("id"), row.id },
            { QStringLiteral("title"), row.ratio + QStringLiteral(" · ") + CreateConsole::timesSize(row.id) },
            { QStringLiteral("selected"), row.id == draft->sizeId() } };
    }
    return options;
}

QStringList CreateParameterPanels::ratioOptions() const
{
    const CreateDraft* draft = m_page.draft();
    return draft && !usesSizeList() ? draft->engine().ratios() : QStringList();
}

QStringList CreateParameterPanels::clarityOptions() const
{
    const CreateDraft* draft = m_page.draft();
    return draft && !usesSizeList() ? draft->engine().clarities() : QStringList();
}

QString CreateParameterPanels::outputSizeText() const
{
    const CreateDraft* draft = m_page.draft();
    return draft ? QStringLiteral("输出 ") + CreateConsole::timesSize(draft->sizeId()) + QStringLiteral(" 像素")
                 : QString();
}

void CreateParameterPanels::selectRatio(const QString& ratio)
{
    if (CreateDraft* draft = m_page.draft()) {
        draft->setSelectedRatio(ratio);
        // Takes no arguments, so the new ratio must be in the draft before this call.
        // selectClarity() keeps the same order.
        draft->applyRatioClarity();
    }
}

void CreateParameterPanels::selectClarity(const QString& clarity)
{
    if (CreateDraft* draft = m_page.draft()) {
        draft->setSelectedClarity(clarity);
        draft->applyRatioClarity();
    }
}

void CreateParameterPanels::selectSize(const QString& sizeId)
{
    if (CreateDraft* draft = m_page.draft())
        draft->setSizeId(sizeId);
}

// Count and options -----------------------------------------------------------------

void CreateParameterPanels::setCount(int n)
{
    if (CreateDraft* draft = m_page.draft())
        draft->setN(std::clamp(n, 1, 4));
}

void CreateParameterPanels::setWatermarkOff(bool on)
{
    if (CreateDraft* draft = m_page.draft())
        draft->setWatermarkOff(on);
}

bool CreateParameterPanels::showWatermarkSwitch() const
{
    const AppState* appState = m_page.appState();
    // Checked from left to right, so a missing state or a signed-out user gives false before the
    // phone is read.
    return appState && appState->user() && appState->user()->phone.has_value();
}

// References -------------------------------------------------------------------------

int CreateParameterPanels::referenceLimit() const
{
    return m_page.intake()->limit();
}

QString CreateParameterPanels::referenceHint() const
{
    return CreateConsole::referenceHint(referenceLimit());
}

bool CreateParameterPanels::canAddReference() const
{
    // With a limit of 4, a count of 3 still allows another image and a count of 4 does not.
    return m_page.intake()->count() < referenceLimit();
}

void CreateParameterPanels::removeReference(int index)
{
    CreateDraft* draft = m_page.draft();
    // The index comes from QML and may be out of date: with two images, 0 and 1 are accepted, -1
    // and 2 are ignored.
    if (!draft || index < 0 || index >= draft->referenceCount())
        return;
    draft->removeReferenceImage(index);
    // Counted after the removal. Taking one of two images keeps the placeholder override; taking
    // the last one clears it.
    if (draft->referenceCount() == 0)
        draft->setPromptPlaceholderOverride(std::nullopt);
}

#include "moc_CreateParameterPanels.cpp"
