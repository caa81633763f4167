/*
 * Builds the parts of the video page, holds the app state, draft and job store they work with, and
 * forwards paste, drop and sheet state to them. A new dependency is stored first, then the parts
 * that depend on it are wired again, and dependenciesChanged goes out last. The first display
 * refreshes the store and then lets the selection pick a job.
 */
#include "Features/Video/VideoPageController.h"

#include "Core/State/AppState.h"
#include "Core/State/VideoDraft.h"
#include "Core/State/VideoStore.h"
#include "Shared/NotificationCenter.h"

#include <QClipboard>
#include <QGuiApplication>

VideoPageController::VideoPageController(QObject* parent)
    : QObject(parent)
{
    m_selection = new VideoStageSelection(*this);
    m_submitFlow = new VideoSubmitFlow(*this);
    m_panels = new VideoParameterPanels(*this);
    m_frames = new VideoFrameIntake(*this);
    // The page offers some of the parts' state as properties of its own, so their change signals
    // are passed on; without this, bindings to the page would go stale.
    connect(m_selection, &VideoStageSelection::detailTaskChanged, this, &VideoPageController::detailTaskChanged);
    connect(m_submitFlow, &VideoSubmitFlow::insufficientCreditsTextChanged, this,
        &VideoPageController::insufficientCreditsChanged);
    connect(m_panels, &VideoParameterPanels::activePanelChanged, this, &VideoPageController::activePanelChanged);
    NotificationCenter::shared().observe(NRNotification::pasteReferenceImage, this, [this] { handlePasteMenu(); });
}

VideoPageController::~VideoPageController() = default;

// Dependencies ---------------------------------------------------------------------

AppState* VideoPageController::appState() const
{
    return m_appState;
}

void VideoPageController::setAppState(AppState* appState)
{
    if (m_appState == appState)
        return;
    m_appState = appState;
    // The wiring call takes no argument, so the member must already hold the new object. The same
    // order holds in the other setters.
    m_selection->wireAppState();
    Q_EMIT dependenciesChanged();
}

VideoDraft* VideoPageController::draft() const
{
    return m_draft;
}

void VideoPageController::setDraft(VideoDraft* draft)
{
    if (m_draft == draft)
        return;
    m_draft = draft;
    // The frame intake needs no wiring here, as it asks for draft() whenever a picture is ready.
    m_submitFlow->wireDraft();
    m_panels->wireDraft();
    Q_EMIT dependenciesChanged();
}

VideoStore* VideoPageController::store() const
{
    return m_store;
}

void VideoPageController::setStore(VideoStore* store)
{
    if (m_store == store)
        return;
    m_store = store;
    m_selection->wireStore();
    Q_EMIT dependenciesChanged();
}

QObject* VideoPageController::storeObject() const
{
    return m_store;
}

void VideoPageController::setStoreObject(QObject* store)
{
    setStore(qobject_cast<VideoStore*>(store));
}

bool VideoPageController::demo() const
{
    return m_appState && m_appState->demoMode();
}

// Start --------------------------------------------------------------------------------

QCoro::Task<> VideoPageController::start()
{
    // Both pointers are guarded because page and store may go away during the refresh. Without a
    // store the refresh is skipped, but the selection and startFinished still follow.
    QPointer<VideoPageController> self(this);
    QPointer<VideoStore> store = m_store;
    if (store)
        co_await store->refresh(demo());
    if (!self)
        co_return;
    m_selection->selectFirstIfNone();
    Q_EMIT startFinished();
}

void VideoPageController::startPage()
{
    if (m_started)
        return;
    // Set before the coroutine starts and not reset, so showing the page again does not refresh
    // again.
    m_started = true;
    start();
}

// Sheets as drivers set them -------------------------------------------------------------

QVariant VideoPageController::insufficientCreditsValue() const
{
    // A closed sheet reads as an invalid value, so an open sheet with an empty text can still be
    // told from it.
    return m_submitFlow->insufficientCreditsOpen() ? QVariant(m_submitFlow->insufficientCreditsText()) : QVariant();
}

void VideoPageController::setInsufficientCreditsValue(const QVariant& text)
{
    // Null or undefined from QML closes the sheet; other values are turned into its text.
    m_submitFlow->setInsufficientCreditsText(
        text.isNull() || !text.isValid() ? std::nullopt : std::optional<QString>(text.toString()));
}

// Paste and drop -------------------------------------------------------------------------

bool VideoPageController::handleDrop(const QList<QUrl>& urls, const QByteArray& imageData)
{
    return m_frames->handleDrop(urls, imageData);
}

bool VideoPageController::pasteCommand()
{
    return m_frames->pasteCommandFrom(QGuiApplication::clipboard()->mimeData());
}

void VideoPageController::handlePasteMenu()
{
    // The notification is not addressed to one page, so it is acted on only while the Create
    // section shows its Video tab.
    if (!m_appState || m_appState->section() != AppSection::Create || m_appState->createTab() != CreateTab::Video)
        return;
    m_frames->pasteFirstFrameFrom(QGuiApplication::clipboard()->mimeData());
}

#include "moc_VideoPageController.cpp"
