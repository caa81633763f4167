/*
 * Builds the image page's controller and its parts, passes each injected store on to the parts
 * that listen to it, and turns page events such as start, paste, drop and the new-generation
 * command into calls on them. A setter stores its pointer before it calls the parts' wire methods,
 * because these read the store back through the page's getters. The stores are held as weak
 * pointers and may be null, so the handlers test them before use. Keyboard focus is not moved
 * here: a signal asks the page to move it, and a flag records the state.
 */
#include "Features/Create/CreatePageController.h"

#include "Core/Design/ToastCenter.h"
#include "Core/Platform/LaunchOptions.h"
#include "Core/State/AppState.h"
#include "Core/State/CreateDraft.h"
#include "Core/State/GenerationStore.h"
#include "Core/State/IndustryStore.h"
#include "Features/Create/CreateConsole.h"
#include "Shared/Clock.h"
#include "Shared/NotificationCenter.h"

#include <QCoreApplication>

#include <chrono>

const QString CreatePageController::inspireToast = QStringLiteral("灵感咒语已填入");

CreatePageController::CreatePageController(QObject* parent)
    : QObject(parent)
    , m_stage(new StageModel(this))
    , m_launchArguments(QCoreApplication::arguments())
{
    // The parts take the page by reference, so they are made in the body, when m_intake and
    // m_stage exist; the panels' constructor already connects to intake().
    m_selection = new CreateStageSelection(*this);
    m_submitFlow = new CreateSubmitFlow(*this);
    m_panels = new CreateParameterPanels(*this);
    m_industryMode = new CreateIndustryMode(*this);
    // No application state is set yet at this point; until one is, both handlers return without
    // doing anything.
    NotificationCenter::shared().observe(NRNotification::newGeneration, this, [this] { handleNewGeneration(); });
    NotificationCenter::shared().observe(NRNotification::pasteReferenceImage, this, [this] { handlePasteMenu(); });
}

CreatePageController::~CreatePageController() = default;

// Dependencies -------------------------------------------------------------------

// Out of line: the stores are only declared in the header.
AppState* CreatePageController::appState() const
{
    return m_appState;
}

CreateDraft* CreatePageController::draft() const
{
    return m_draft;
}

GenerationStore* CreatePageController::genStore() const
{
    return m_genStore;
}

IndustryStore* CreatePageController::industryStore() const
{
    return m_industryStore;
}

void CreatePageController::setAppState(AppState* appState)
{
    if (m_appState == appState)
        return;
    m_appState = appState;
    m_selection->wireAppState();
    m_submitFlow->wireAppState();
    m_panels->wireAppState();
    m_industryMode->wireAppState();
    Q_EMIT dependenciesChanged();
}

void CreatePageController::setDraft(CreateDraft* draft)
{
    if (m_draft == draft)
        return;
    m_draft = draft;
    // The intake is handed the pointer itself, while the parts below fetch it through draft().
    m_intake.setDraft(draft);
    m_submitFlow->wireDraft();
    m_panels->wireDraft();
    m_industryMode->wireDraft();
    Q_EMIT dependenciesChanged();
}

void CreatePageController::setGenStore(GenerationStore* store)
{
    if (m_genStore == store)
        return;
    m_genStore = store;
    m_selection->wireGenStore();
    Q_EMIT dependenciesChanged();
}

QObject* CreatePageController::genStoreObject() const
{
    return m_genStore;
}

void CreatePageController::setGenStoreObject(QObject* store)
{
    // An object of another type casts to null, which has the same effect as clearing the store.
    setGenStore(qobject_cast<GenerationStore*>(store));
}

void CreatePageController::setIndustryStore(IndustryStore* store)
{
    if (m_industryStore == store)
        return;
    m_industryStore = store;
    m_industryMode->wireIndustryStore();
    Q_EMIT dependenciesChanged();
}

// Layout -----------------------------------------------------------------------------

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
    // The page can be destroyed while the coroutine is suspended, so after each co_await this
    // pointer is tested before a member is touched.
    QPointer<CreatePageController> self(this);
    if (m_genStore) {
        const bool demo = m_appState && m_appState->demoMode();
        co_await m_genStore->refresh(demo);
        if (!self)
            co_return;
    }
    // Comes after the refresh, so that frames loaded by it can be selected; a selection already
    // made is kept.
    m_selection->selectFirstFrameIfNone();
    if (LaunchOptions::parse(m_launchArguments).demoFocus) {
        co_await Clock::shared().sleep(std::chrono::milliseconds(1000));
        if (!self)
            co_return;
        requestPromptFocus(true);
    }
}

void CreatePageController::startPage()
{
    // The returned task is dropped on purpose: a QCoro task starts running at once and goes on
    // after its handle is gone.
    start();
}

// Focus ------------------------------------------------------------------------------

void CreatePageController::requestPromptFocus(bool focus)
{
    setPromptFocused(focus);
    // Sent even when the flag did not change, so a repeated request still reaches the editor.
    Q_EMIT promptFocusRequested(focus);
}

void CreatePageController::setPromptFocused(bool focused)
{
    if (m_promptFocused == focused)
        return;
    m_promptFocused = focused;
    Q_EMIT promptFocusedChanged();
}

void CreatePageController::stageTapped()
{
    requestPromptFocus(false);
}

void CreatePageController::inspire(const QString& spell)
{
    if (!m_draft)
        return;
    m_draft->setPrompt(spell);
    requestPromptFocus(true);
    ToastCenter::shared().show(inspireToast);
}

// Commands ---------------------------------------------------------------------------

bool CreatePageController::imageTabShown() const
{
    return m_appState && m_appState->section() == AppSection::Create && m_appState->createTab() == CreateTab::Image;
}

void CreatePageController::handleNewGeneration()
{
    if (!m_appState)
        return;
    // The section is set before the tab and the focus comes last, when the image page is the one
    // shown. A change of tab makes the selection part reset its stage session; entering the Create
    // section does not.
    if (m_appState->section() != AppSection::Create)
        m_appState->setSection(AppSection::Create);
    if (m_appState->createTab() != CreateTab::Image)
        m_appState->setCreateTab(CreateTab::Image);
    requestPromptFocus(true);
}

void CreatePageController::handlePasteMenu()
{
    // The menu notification can arrive while another page is shown, so both section and tab must
    // match.
    if (imageTabShown())
        m_intake.pasteReferenceImagesFromPasteboard();
}

bool CreatePageController::pasteCommand()
{
    // False means the intake was not asked. Unlike the menu handler, this tests the tab alone.
    if (!m_appState || m_appState->createTab() != CreateTab::Image)
        return false;
    return m_intake.pasteCommand();
}

bool CreatePageController::handleDrop(const QList<QUrl>& urls, const QByteArray& imageData)
{
    return m_intake.handleDrop(urls, imageData);
}

#include "moc_CreatePageController.cpp"
