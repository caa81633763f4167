/*
 * Joins the assistant page's view to its store, app state, composer, conversation menu and reply
 * actions. The setters put what the page works on into a shared context, rewire the signals of the
 * store or app state, and then announce the change; start() begins loading the conversations. From
 * then on, signals from the store and its models become frameChanged, composerChanged, menuChanged
 * or scrollToEnd, and the view reads the chat column's state again through the small query
 * methods. The share sheet, card preview and media preview each keep their own state here, where
 * an empty value means closed.
 */
#include "Features/Copilot/CopilotPageController.h"

#include "Core/Design/DrawCost.h"
#include "Core/Design/ToastCenter.h"
#include "Core/Media/PhotoSaver.h"
#include "Core/Platform/FilePanels.h"
#include "Core/State/AppState.h"
#include "Core/State/CreateDraft.h"
#include "Core/State/GenerationStore.h"
#include "Core/State/PromptLibrary.h"
#include "Features/Copilot/CopilotCards.h"
#include "Features/Copilot/CopilotRowKit.h"
#include "Features/Copilot/CopilotStore.h"
#include "Shared/CallOutcome.h"
#include "Shared/Connections.h"

#include <algorithm>

// These two connections are between the controller and its own members, so they are made once and
// outlive any change of store. The attachment count matters to the frame because showStrip reads
// it.
CopilotPageController::CopilotPageController(QObject* parent)
    : QObject(parent)
{
    connect(
        &m_composer, &CopilotComposerController::attachProcessingChanged, this, &CopilotPageController::frameChanged);
    connect(&m_starters, &CopilotStarters::cardPicked, this, &CopilotPageController::showCard);
}

CopilotPageController::~CopilotPageController() = default;

// Environment ------------------------------------------------------------------

void CopilotPageController::setStore(CopilotStore* store)
{
    if (m_context.store == store)
        return;
    // The context changes before anything is wired or announced, so whoever reacts to the signals
    // below already reads the new store. Setting a store does not load its conversations; start()
    // or a change of sign-in does.
    m_context.store = store;
    connectStore();
    Q_EMIT environmentChanged();
    Q_EMIT m_composer.composerChanged();
    Q_EMIT frameChanged();
    Q_EMIT m_menu.menuChanged();
}

void CopilotPageController::setAppState(AppState* appState)
{
    if (m_context.appState == appState)
        return;
    m_context.appState = appState;
    connectAppState();
    Q_EMIT environmentChanged();
    Q_EMIT m_composer.composerChanged();
    Q_EMIT frameChanged();
}

// Needs no wiring, unlike the store: the draft is only handed on when a previewed card is used.
void CopilotPageController::setCreateDraft(CreateDraft* draft)
{
    if (m_context.createDraft == draft)
        return;
    m_context.createDraft = draft;
    Q_EMIT environmentChanged();
}

void CopilotPageController::setGenStore(GenerationStore* store)
{
    if (m_context.genStore == store)
        return;
    m_context.genStore = store;
    Q_EMIT environmentChanged();
}

void CopilotPageController::connectStore()
{
    // The previous store's connections go first, even when the new store is null; otherwise a
    // replaced store that still lives would keep driving this page.
    Connections::disconnectAll(m_storeConnections);
    CopilotStore* s = m_context.store;
    if (!s)
        return;
    // The composer is told along with the frame, since sending, streaming, uploads and the archive
    // view concern both.
    const auto frame = [this] {
        Q_EMIT frameChanged();
        Q_EMIT m_composer.composerChanged();
    };
    CopilotConversationMenu* menu = &m_menu;
    const auto menuChanged = &CopilotConversationMenu::menuChanged;
    m_storeConnections << connect(s, &CopilotStore::sendingChanged, this, frame)
                       << connect(s, &CopilotStore::streamingChanged, this, frame)
                       << connect(s, &CopilotStore::uploadingAttachmentsChanged, this, frame)
                       << connect(s, &CopilotStore::viewingLocalArchiveChanged, this, frame)
                       << connect(s->pendingAttachmentsModel(), &PendingAttachmentModel::countChanged, this, frame)
                       << connect(s, &CopilotStore::currentSessionIdChanged, menu, menuChanged);
    CopilotSessionModel* sessions = s->sessionsModel();
    // All five signals are needed: a replaced list arrives as a reset, while replaceAndMove
    // announces a data change, a move or both.
    m_storeConnections << connect(sessions, &QAbstractItemModel::modelReset, menu, menuChanged)
                       << connect(sessions, &QAbstractItemModel::dataChanged, menu, menuChanged)
                       << connect(sessions, &QAbstractItemModel::rowsInserted, menu, menuChanged)
                       << connect(sessions, &QAbstractItemModel::rowsRemoved, menu, menuChanged)
                       << connect(sessions, &QAbstractItemModel::rowsMoved, menu, menuChanged);
    CopilotMessageModel* messages = s->messagesModel();
    // A changed number of messages scrolls with true, a streamed piece with false (see
    // onMessagesChanged). A replacement of equal size emits no countChanged, so it reaches only
    // the modelReset connection below and does not scroll.
    m_storeConnections << connect(messages, &CopilotMessageModel::countChanged, this, [this] {
        Q_EMIT frameChanged();
        // Nothing to bring into view once the conversation is empty.
        if (m_context.store && !m_context.store->messages().isEmpty())
            Q_EMIT scrollToEnd(true);
    });
    m_storeConnections << connect(messages, &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex& from, const QModelIndex& to) { onMessagesChanged(from.row(), to.row()); });
    m_storeConnections << connect(messages, &QAbstractItemModel::modelReset, this, frame);
}

void CopilotPageController::connectAppState()
{
    // Only the connections kept in this list are dropped here; the sign-in is followed separately
    // by m_signIn, which is also handed a null app state because the check comes after it.
    Connections::disconnectAll(m_appConnections);
    // Only a change of who is signed in chooses the conversations anew.
    m_signIn.follow(
        this, m_context.appState, [this] { Q_EMIT frameChanged(); },
        [this](bool) {
            // Before start() a sign-in change loads nothing, so setting up the page cannot begin
            // the bootstrap early.
            if (m_started && m_context.store)
                m_context.store->startBootstrap();
        });
    if (!m_context.appState)
        return;
    m_appConnections << connect(
        m_context.appState, &AppState::enterToSendChanged, &m_composer, &CopilotComposerController::composerChanged);
}

// Acts only when the changed range includes the last message. With 5 messages the last row is 4,
// so a change of rows 2 to 2 is ignored and 4 to 4 goes on. An empty list gives -1, which lies
// below any valid first row.
void CopilotPageController::onMessagesChanged(int firstRow, int lastRow)
{
    const CopilotStore* store = m_context.store;
    if (!store)
        return;
    const int last = int(store->messages().size()) - 1;
    if (last < firstRow || last > lastRow)
        return;
    // The typing dots follow the last message's text and actions.
    Q_EMIT frameChanged();
    // A streamed piece keeps the growing reply in view; later changes
    // (a stored transcript, a job's outcome) leave the list where it is.
    if (store->streaming())
        Q_EMIT scrollToEnd(false);
}

// The store should be set by now, as setStore starts nothing itself. The flag is kept so that
// later sign-in changes load the conversations again.
void CopilotPageController::start()
{
    m_started = true;
    if (m_context.store)
        m_context.store->startBootstrap();
}

// The chat column ------------------------------------------------------------------

bool CopilotPageController::showLoginHint() const
{
    // A missing app state counts as signed out.
    return !m_context.appState || !m_context.appState->signedIn();
}

bool CopilotPageController::showBanner() const
{
    return m_context.store && m_context.store->viewingLocalArchive();
}

// The archive banner wins: while a local archive is viewed, the button stays hidden even if a
// reply is streaming.
bool CopilotPageController::showStopButton() const
{
    return !showBanner() && m_context.store && m_context.store->streaming();
}

// An attachment can be in three stages, and any one of them shows the strip: still being processed
// by the composer, waiting in the store, or uploading.
bool CopilotPageController::showStrip() const
{
    if (showBanner())
        return false;
    const CopilotStore* store = m_context.store;
    const bool pending = store && !store->pendingAttachments().isEmpty();
    const bool uploading = store && store->uploadingAttachments();
    return pending || uploading || m_composer.attachProcessing() > 0;
}

// While sending, the dots show until the last message has text or an action, so the first streamed
// piece hides them. The check ignores who wrote that message.
bool CopilotPageController::typingVisible() const
{
    const CopilotStore* store = m_context.store;
    if (!store || !store->sending())
        return false;
    const QList<CopilotMessage>& messages = store->messages();
    if (messages.isEmpty())
        return true;
    const CopilotMessage& last = messages.constLast();
    return last.content.isEmpty() && last.actions.isEmpty();
}

// Sheets --------------------------------------------------------------------------

void CopilotPageController::share(const QString& text)
{
    openShare(text, QString());
}

// Keeps the whole text beside the part the sheet draws. The shown part has to be a prefix of the
// whole, because its length is used as the position where the hidden rest begins, both for the
// note here and in copyShareSelection.
void CopilotPageController::openShare(const QString& text, const QString& cutNote)
{
    m_shareText = text;
    // The sheet lays its text out at once as it opens, so what it shows is
    // bounded by what drawing it costs now (characters never drawn in this
    // run cost far more); the whole text is copied and saved.
    m_shareShown = CopilotRowKit::shownText(text);
    const qsizetype shown = m_shareShown.size();
    m_shareNote = CopilotRowKit::hiddenNote(
        DrawCost::characterCount(QStringView(text).sliced(shown)), cutNote, QStringLiteral("复制或存储"));
    Q_EMIT shareChanged();
}

void CopilotPageController::shareMessage(const QString& messageId)
{
    if (const std::optional<CopilotReplyActions::MessageWords> words = m_replies.messageText(messageId))
        openShare(words->text, words->cutNote);
}

// Positions refer to the shown text and may come in either order. A selection reaching the end of
// the shown part also takes the hidden rest: with 10000 units, 4000 of them shown, selecting 4000
// back to 3500 copies from 3500 through 10000, while 100 to 200 copies just those 100.
void CopilotPageController::copyShareSelection(int start, int end)
{
    if (!m_shareText || start == end)
        return;
    const qsizetype shown = m_shareShown.size();
    const qsizetype from = std::clamp<qsizetype>(std::min(start, end), 0, shown);
    const qsizetype to = std::clamp<qsizetype>(std::max(start, end), from, shown);
    m_replies.copyText(to == shown ? m_shareText->sliced(from) : m_shareText->sliced(from, to - from));
}

void CopilotPageController::closeShare()
{
    // The optional itself marks the sheet as open, so sharing an empty text still counts as open
    // and can be closed.
    if (!m_shareText)
        return;
    m_shareText.reset();
    m_shareShown.clear();
    m_shareNote.clear();
    Q_EMIT shareChanged();
}

void CopilotPageController::copyShareText()
{
    if (m_shareText)
        m_replies.copyText(*m_shareText);
}

void CopilotPageController::saveShareText()
{
    if (m_shareText)
        quietly(saveText(*m_shareText));
}

// The text is taken by value because the coroutine is suspended while the file panel is open;
// closing the sheet meanwhile clears m_shareText but not this copy. The result is true only after
// the file was written.
QCoro::Task<bool> CopilotPageController::saveText(QString text)
{
    const QStringList filters { QStringLiteral("文本 (*.txt)") };
    const std::optional<QString> path
        = co_await FilePanels::shared().saveFile(QStringLiteral("存储消息文本"), QStringLiteral("消息.txt"), filters);
    // No path means nothing was chosen, so it ends without a toast.
    if (!path)
        co_return false;
    try {
        PhotoSaver::writeFile(*path, text.toUtf8());
    } catch (const PhotoSaver::SaveError& error) {
        ToastCenter::shared().show(error.description(), true);
        co_return false;
    }
    ToastCenter::shared().show(QStringLiteral("已保存"));
    co_return true;
}

// With no card open, QML gets an undefined value instead of a default card.
QVariant CopilotPageController::previewCardValue() const
{
    return m_previewCard ? QVariant::fromValue(*m_previewCard) : QVariant();
}

void CopilotPageController::showCard(const PromptCard& card)
{
    m_previewCard = card;
    Q_EMIT previewCardChanged();
}

// A null value or one that is not a PromptCard is ignored, leaving an open preview as it is.
void CopilotPageController::openPreview(const QVariant& card)
{
    if (card.isNull() || !card.canConvert<PromptCard>())
        return;
    showCard(card.value<PromptCard>());
}

void CopilotPageController::cancelPreview()
{
    if (!m_previewCard)
        return;
    m_previewCard.reset();
    Q_EMIT previewCardChanged();
}

void CopilotPageController::usePreview(const QVariant& card)
{
    if (card.isNull() || !card.canConvert<PromptCard>())
        return;
    // The card is copied out before cancelPreview, whose signal can make the view let go of its
    // own value. The preview is therefore already closed when the card is put to use.
    const PromptCard used = card.value<PromptCard>();
    cancelPreview();
    PromptCardActions::use(used, m_context.createDraft, m_context.appState);
}

void CopilotPageController::openMedia(const QString& kind, const QString& location, const QString& prompt)
{
    m_mediaPreview = CopilotCardKit::preview(kind, location, prompt);
    Q_EMIT mediaPreviewChanged();
}

void CopilotPageController::closeMedia()
{
    // A null QVariant means no media is open, so closing twice announces only once.
    if (m_mediaPreview.isNull())
        return;
    m_mediaPreview = QVariant();
    Q_EMIT mediaPreviewChanged();
}

#include "moc_CopilotPageController.cpp"
