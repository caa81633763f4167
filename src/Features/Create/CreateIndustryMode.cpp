/*
 * Drives the image page's industry mode and negative prompt without keeping a copy of either: both
 * are read afresh from the page's AppState, draft and industry store. The wire methods must run
 * whenever the page swaps one of those objects, since they move the signal connections to the new
 * one and make QML read again. Entering the mode hands the chosen preset to AppState together with
 * the draft, and leaving clears both. The one state held here is whether the negative prompt sheet
 * is being edited.
 */
#include "Features/Create/CreateIndustryMode.h"

#include "Core/Brand/ModelBranding.h"
#include "Core/Design/ToastCenter.h"
#include "Core/Models/IndustryCatalog.h"
#include "Core/Models/ModelCatalog.h"
#include "Core/State/AppState.h"
#include "Core/State/CreateDraft.h"
#include "Core/State/IndustryStore.h"
#include "Features/Create/CreateConsole.h"
#include "Features/Create/CreatePageController.h"
#include "Features/Create/CreateParameterPanels.h"
#include "Shared/Connections.h"

#include <QVariantMap>

const QString CreateIndustryMode::clearedNegativeToast = QStringLiteral("已清空负面词");
const QString CreateIndustryMode::industryExitToast = QStringLiteral("已退出行业模式，回到通用模式");

// The page is both QObject parent and back reference, so this object is deleted with it. The
// editor text is in turn a child of this object and needs no delete.
CreateIndustryMode::CreateIndustryMode(CreatePageController& page)
    : QObject(&page)
    , m_page(page)
    , m_negativeText(new DraftEditorText(FieldRules::passage(), DraftEditorText::submittedWithTheRest, this))
{
}

CreateIndustryMode::~CreateIndustryMode() = default;

void CreateIndustryMode::wireDraft()
{
    // Connections to the previous draft go first; otherwise its later edits would still refresh
    // the capsule.
    Connections::disconnectAll(m_draftConnections);
    m_negativeText->follow(m_page.draft(), &CreateDraft::negativePrompt, &CreateDraft::setNegativePrompt,
        &CreateDraft::negativePromptChanged);
    if (CreateDraft* draft = m_page.draft())
        m_draftConnections << connect(
            draft, &CreateDraft::negativePromptChanged, this, &CreateIndustryMode::negativeChanged);
    // Emitted even without a draft, because the capsule's texts and the clear button depend on
    // which draft is present and a swap alone triggers no signal from the draft.
    Q_EMIT negativeChanged();
}

void CreateIndustryMode::wireAppState()
{
    Connections::disconnectAll(m_appStateConnections);
    if (AppState* appState = m_page.appState())
        m_appStateConnections << connect(
            appState, &AppState::industryContextChanged, this, &CreateIndustryMode::industryChanged);
    Q_EMIT industryChanged();
}

void CreateIndustryMode::wireIndustryStore()
{
    Connections::disconnectAll(m_industryConnections);
    if (IndustryStore* store = m_page.industryStore()) {
        m_industryConnections << connect(
            store, &IndustryStore::industriesChanged, this, &CreateIndustryMode::industryChanged);
        // The flag matters besides the list: a load that ends with no presets leaves the list
        // empty, yet industryListText() must change from the loading text to the empty one.
        m_industryConnections << connect(
            store, &IndustryStore::loadedChanged, this, &CreateIndustryMode::industryChanged);
    }
    Q_EMIT industryChanged();
}

// The mode ----------------------------------------------------------------------------

std::optional<NRIndustry> CreateIndustryMode::industry() const
{
    const AppState* appState = m_page.appState();
    if (!appState)
        return std::nullopt;
    const QVariant value = appState->industryContext();
    // The context is a QVariant, and only one holding exactly an NRIndustry counts as the mode
    // being on. The empty variant stored by leave() fails this test, which is what switches the
    // mode off.
    if (value.metaType() != QMetaType::fromType<NRIndustry>())
        return std::nullopt;
    return value.value<NRIndustry>();
}

QString CreateIndustryMode::industryName() const
{
    const std::optional<NRIndustry> current = industry();
    return current ? current->name : QString();
}

QString CreateIndustryMode::industryChipAccessibleName() const
{
    return QStringLiteral("行业模式：") + industryName() + QStringLiteral("，点按切换行业");
}

QStringList CreateIndustryMode::styleChips() const
{
    const std::optional<NRIndustry> current = industry();
    // A preset whose slug has no entry in the catalog gets an empty list, the same as no preset at
    // all.
    return current ? IndustryCatalog::styleChips().value(current->slug) : QStringList();
}

void CreateIndustryMode::appendStylePrompt(const QString& phrase)
{
    CreateDraft* draft = m_page.draft();
    if (!draft)
        return;
    // Goes through the draft's setter, so the phrase becomes part of the prompt itself and remains
    // there after the mode is left.
    draft->setPrompt(CreateConsole::appendStyle(draft->prompt(), phrase));
    ToastCenter::shared().show(QStringLiteral("已追加「") + phrase + QStringLiteral("」"));
}

void CreateIndustryMode::enterIndustry(const QString& slug)
{
    AppState* appState = m_page.appState();
    CreateDraft* draft = m_page.draft();
    IndustryStore* store = m_page.industryStore();
    if (!appState || !draft || !store)
        return;
    // The slug is resolved against the store's current list. One that is not found runs off the
    // end of the loop, leaving mode, panel and toast untouched.
    for (const NRIndustry& preset : store->industries()) {
        if (preset.slug != slug)
            continue;
        appState->enterIndustry(preset, *draft);
        m_page.panels()->closePanel();
        ToastCenter::shared().show(QStringLiteral("已进入") + preset.name + QStringLiteral("行业模式"));
        return;
    }
}

bool CreateIndustryMode::leave()
{
    AppState* appState = m_page.appState();
    CreateDraft* draft = m_page.draft();
    // Both objects are required before either is changed, so the context and the draft's industry
    // are cleared together or not at all. The result tells the callers whether to confirm with a
    // toast.
    if (!appState || !draft)
        return false;
    appState->setIndustryContext(QVariant());
    draft->clearIndustry();
    return true;
}

void CreateIndustryMode::exitIndustry()
{
    if (leave())
        ToastCenter::shared().show(industryExitToast);
}

void CreateIndustryMode::exitIndustryFromPanel()
{
    // When there was nothing to leave with, the panel stays open and no toast claims otherwise.
    if (!leave())
        return;
    m_page.panels()->closePanel();
    ToastCenter::shared().show(industryExitToast);
}

// The industry panel ---------------------------------------------------------------

QVariantList CreateIndustryMode::industryCards() const
{
    QVariantList cards;
    const IndustryStore* store = m_page.industryStore();
    if (!store)
        return cards;
    const std::optional<NRIndustry> current = industry();
    for (const NRIndustry& preset : store->industries()) {
        // Stays empty unless the preset names a model the catalog knows, so an unrecognised id is
        // never shown as a label.
        QString engine;
        if (preset.presetModel && NRModel::fromRawValue(*preset.presetModel))
            engine = brandedModelName(*preset.presetModel);
        // The heroSub text steps in only for an absent tagline; one that is present but empty is
        // kept as an empty subtitle.
        QString subtitle = preset.tagline.value_or(QString());
        if (!preset.tagline)
            subtitle = preset.heroSub.value_or(QString());
        cards << QVariantMap {
            { QStringLiteral("slug"), preset.slug },
            { QStringLiteral("name"), preset.name },
            { QStringLiteral("subtitle"), subtitle },
            { QStringLiteral("engineLabel"), engine },
            { QStringLiteral("templateText"), QStringLiteral("模板 ×%1").arg(preset.templateCount) },
            { QStringLiteral("current"), current && current->slug == preset.slug },
        };
    }
    return cards;
}

QString CreateIndustryMode::industryListText() const
{
    const IndustryStore* store = m_page.industryStore();
    // With presets to show there is no substitute text. Otherwise the "none available" text needs
    // a finished load, and a missing store reads as still loading.
    if (store && !store->industries().isEmpty())
        return {};
    return store && store->loaded() ? QStringLiteral("暂无可用行业方案") : QStringLiteral("行业方案加载中…");
}

void CreateIndustryMode::loadIndustries()
{
    IndustryStore* store = m_page.industryStore();
    if (!store)
        return;
    // A failed load is silent by design; fetch never throws.
    const AppState* appState = m_page.appState();
    // Without an AppState the demo flag is passed as false.
    store->fetch(appState && appState->demoMode(), false);
}

// Negative prompt --------------------------------------------------------------------

QString CreateIndustryMode::negativeCapsuleTitle() const
{
    const CreateDraft* draft = m_page.draft();
    // A missing draft is treated as an empty negative prompt, which gives the capsule its plain
    // title.
    return CreateConsole::negativeCapsuleTitle(draft ? draft->negativePrompt() : QString());
}

QString CreateIndustryMode::negativeCapsuleAccessibleName() const
{
    const CreateDraft* draft = m_page.draft();
    return CreateConsole::negativeCapsuleAccessibleName(draft ? draft->negativePrompt() : QString());
}

bool CreateIndustryMode::negativeClearable() const
{
    const CreateDraft* draft = m_page.draft();
    // Trimmed just as the capsule's title is, so a prompt of spaces alone shows the plain title
    // and offers nothing to clear.
    return draft && !draft->negativePrompt().trimmed().isEmpty();
}

void CreateIndustryMode::setEditingNegative(bool on)
{
    if (m_editingNegative == on)
        return;
    m_editingNegative = on;
    Q_EMIT editingNegativeChanged();
}

void CreateIndustryMode::clearNegativePrompt()
{
    CreateDraft* draft = m_page.draft();
    if (!draft)
        return;
    // The capsule is not refreshed from here; it follows the draft's change signal connected in
    // wireDraft().
    draft->setNegativePrompt(QString());
    ToastCenter::shared().show(clearedNegativeToast);
}

#include "moc_CreateIndustryMode.cpp"
