#include "Features/Copilot/CopilotPageController.h"

#include "Core/Design/ImageEncoding.h"
#include "Core/Design/ToastCenter.h"
#include "Core/Platform/FilePanels.h"
#include "Core/State/AppState.h"
#include "Core/State/CreateDraft.h"
#include "Core/State/GenerationStore.h"
#include "Features/Copilot/CopilotCards.h"
#include "Features/Copilot/CopilotStore.h"
#include "Features/Home/PromptLibrary.h"
#include "Shared/APIClient.h"
#include "Shared/CallOutcome.h"
#include "Shared/Clock.h"
#include "Shared/OffMainThread.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QGuiApplication>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QSaveFile>

#include <QCoro/QCoroFuture>

#include <chrono>

const QString CopilotPageController::placeholderText = QStringLiteral("说点什么，比如「帮我写个咖啡店海报咒语」");
const QString CopilotPageController::repolishPrefix = QStringLiteral("帮我把这句咒语再润色一次：");
const QString CopilotPageController::wordDocumentType
    = QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document");

namespace {

void toast(const QString& text, bool isError = false, const QVariant& seconds = {})
{
    ToastCenter::shared().show(text, isError, seconds);
}

QString trimmed(const QString& text)
{
    return text.trimmed();
}

QVariantMap menuItem(const QString& title, const QString& icon, const QString& op, bool destructive = false)
{
    return { { QStringLiteral("title"), title }, { QStringLiteral("icon"), icon }, { QStringLiteral("op"), op },
        { QStringLiteral("destructive"), destructive } };
}

} // namespace

CopilotPageController::CopilotPageController(QObject* parent)
    : QObject(parent)
{
    connect(this, &CopilotPageController::inputChanged, this, &CopilotPageController::composerChanged);
    connect(this, &CopilotPageController::attachProcessingChanged, this, &CopilotPageController::frameChanged);
}

CopilotPageController::~CopilotPageController() = default;

// Environment ------------------------------------------------------------------

void CopilotPageController::setStore(CopilotStore* store)
{
    if (m_store == store)
        return;
    m_store = store;
    connectStore();
    Q_EMIT environmentChanged();
    Q_EMIT composerChanged();
    Q_EMIT frameChanged();
    Q_EMIT menuChanged();
}

void CopilotPageController::setAppState(AppState* appState)
{
    if (m_appState == appState)
        return;
    m_appState = appState;
    connectAppState();
    Q_EMIT environmentChanged();
    Q_EMIT composerChanged();
    Q_EMIT frameChanged();
}

void CopilotPageController::setCreateDraft(CreateDraft* draft)
{
    if (m_createDraft == draft)
        return;
    m_createDraft = draft;
    Q_EMIT environmentChanged();
}

void CopilotPageController::setGenStore(GenerationStore* store)
{
    if (m_genStore == store)
        return;
    m_genStore = store;
    Q_EMIT environmentChanged();
}

void CopilotPageController::connectStore()
{
    for (const auto& c : std::as_const(m_storeConnections))
        disconnect(c);
    m_storeConnections.clear();
    if (!m_store)
        return;
    CopilotStore* s = m_store;
    const auto frame = [this] {
        Q_EMIT frameChanged();
        Q_EMIT composerChanged();
    };
    const auto menu = [this] { Q_EMIT menuChanged(); };
    m_storeConnections << connect(s, &CopilotStore::sendingChanged, this, frame)
                       << connect(s, &CopilotStore::streamingChanged, this, frame)
                       << connect(s, &CopilotStore::uploadingAttachmentsChanged, this, frame)
                       << connect(s, &CopilotStore::viewingLocalArchiveChanged, this, frame)
                       << connect(s->pendingAttachmentsModel(), &PendingAttachmentModel::countChanged, this, frame)
                       << connect(s, &CopilotStore::currentSessionIdChanged, this, menu);
    CopilotSessionModel* sessions = s->sessionsModel();
    m_storeConnections << connect(sessions, &QAbstractItemModel::modelReset, this, menu)
                       << connect(sessions, &QAbstractItemModel::dataChanged, this, menu)
                       << connect(sessions, &QAbstractItemModel::rowsInserted, this, menu)
                       << connect(sessions, &QAbstractItemModel::rowsRemoved, this, menu)
                       << connect(sessions, &QAbstractItemModel::rowsMoved, this, menu);
    CopilotMessageModel* messages = s->messagesModel();
    m_storeConnections << connect(messages, &CopilotMessageModel::countChanged, this, [this] {
        Q_EMIT frameChanged();
        // Nothing to bring into view once the conversation is empty.
        if (m_store && !m_store->messages().isEmpty())
            Q_EMIT scrollToEnd(true);
    });
    m_storeConnections << connect(messages, &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex& from, const QModelIndex& to) { onMessagesChanged(from.row(), to.row()); });
    m_storeConnections << connect(messages, &QAbstractItemModel::modelReset, this, frame);
}

void CopilotPageController::connectAppState()
{
    for (const auto& c : std::as_const(m_appConnections))
        disconnect(c);
    m_appConnections.clear();
    // Only a change of who is signed in chooses the conversations anew.
    m_signIn.follow(
        this, m_appState, [this] { Q_EMIT frameChanged(); },
        [this](bool) {
            if (m_started && m_store)
                m_store->startBootstrap();
        });
    if (!m_appState)
        return;
    m_appConnections << connect(m_appState, &AppState::enterToSendChanged, this, [this] { Q_EMIT composerChanged(); });
}

void CopilotPageController::onMessagesChanged(int firstRow, int lastRow)
{
    if (!m_store)
        return;
    const int last = int(m_store->messages().size()) - 1;
    if (last < firstRow || last > lastRow)
        return;
    // The typing dots follow the last message's text and actions.
    Q_EMIT frameChanged();
    // A streamed piece keeps the growing reply in view; later changes
    // (a stored transcript, a job's outcome) leave the list where it is.
    if (m_store->streaming())
        Q_EMIT scrollToEnd(false);
}

// Composer ---------------------------------------------------------------------

void CopilotPageController::setInput(const QString& input)
{
    if (m_input == input)
        return;
    m_input = input;
    Q_EMIT inputChanged();
}

void CopilotPageController::setEditorFocused(bool focused)
{
    if (m_editorFocused == focused)
        return;
    m_editorFocused = focused;
    Q_EMIT editorFocusedChanged();
}

bool CopilotPageController::canSend() const
{
    if (m_store && (m_store->sending() || m_store->uploadingAttachments()))
        return false;
    return !trimmed(m_input).isEmpty();
}

bool CopilotPageController::showNewlineButton() const
{
    return m_appState ? m_appState->enterToSend() : true;
}

void CopilotPageController::setShowAttachSheet(bool show)
{
    if (m_showAttachSheet == show)
        return;
    m_showAttachSheet = show;
    Q_EMIT showAttachSheetChanged();
}

void CopilotPageController::setAttachProcessing(int count)
{
    count = std::max(count, 0);
    if (m_attachProcessing == count)
        return;
    m_attachProcessing = count;
    Q_EMIT attachProcessingChanged();
}

void CopilotPageController::start()
{
    m_started = true;
    if (m_store)
        m_store->startBootstrap();
}

void CopilotPageController::send()
{
    if (!canSend())
        return;
    const QString text = m_input;
    setInput(QString());
    sendText(text);
}

void CopilotPageController::sendText(const QString& text)
{
    if (m_store)
        m_store->startSend(text, m_genStore);
}

bool CopilotPageController::returnPressed(bool shift, bool composing, bool autoRepeat)
{
    // An input method commits its composition with Return: that is no send.
    if (composing)
        return false;
    const bool enterToSend = showNewlineButton();
    if (!enterToSend || shift)
        return false;
    // A held key's repeats neither send nor break the line.
    if (!autoRepeat)
        send();
    return true;
}

void CopilotPageController::appendNewline()
{
    setInput(m_input + QLatin1Char('\n'));
}

void CopilotPageController::stop()
{
    if (m_store)
        m_store->stopStreaming();
}

void CopilotPageController::removeAttachment(const QString& id)
{
    if (m_store)
        m_store->removePendingAttachment(id);
}

QString CopilotPageController::attachmentImageUrl(const QString& id) const
{
    if (!m_store)
        return {};
    const QUuid key = QUuid::fromString(id);
    for (const PendingAttachment& a : m_store->pendingAttachments()) {
        if (a.id == key && a.kind == PendingAttachment::Kind::Image)
            return QStringLiteral("data:") + a.mimeType + QStringLiteral(";base64,")
                + QString::fromLatin1(a.data.toBase64());
    }
    return {};
}

void CopilotPageController::pickPictures()
{
    setShowAttachSheet(false);
    quietly(runPicturePanel());
}

QCoro::Task<> CopilotPageController::runPicturePanel()
{
    QPointer<CopilotPageController> self(this);
    const QStringList filters { QStringLiteral("图片 (*.png *.jpg *.jpeg *.webp *.gif *.bmp *.heic *.tif *.tiff)") };
    QStringList paths = co_await FilePanels::shared().openFiles(QStringLiteral("选择图片"), filters, true);
    if (!self)
        co_return;
    // One pick takes at most three; the store keeps the total at three.
    if (paths.size() > maxPicturesPerPick)
        paths = paths.mid(0, maxPicturesPerPick);
    QList<QByteArray> pictures;
    for (const QString& path : std::as_const(paths)) {
        QFile file(path);
        // A file that cannot be read is passed over, as a picker item that yields nothing.
        if (file.open(QIODevice::ReadOnly))
            pictures << file.readAll();
    }
    co_await self->processPhotoData(std::move(pictures));
}

QCoro::Task<> CopilotPageController::processPhotoData(QList<QByteArray> pictures)
{
    return prepareAndAdd(QPointer<CopilotPageController>(this), m_store, std::move(pictures));
}

QCoro::Task<> CopilotPageController::prepareAndAdd(
    QPointer<CopilotPageController> self, QPointer<CopilotStore> store, QList<QByteArray> pictures)
{
    const int n = int(pictures.size());
    if (n == 0)
        co_return;
    if (self)
        self->setAttachProcessing(self->m_attachProcessing + n);
    QList<QByteArray> kept;
    int failures = 0;
    for (QByteArray& bytes : pictures) {
        auto work = [bytes = std::move(bytes)]() -> std::optional<QByteArray> {
            const std::optional<EncodedImage> encoded = NRImageEncoding::nrUploadImageData(bytes, 2048, 0.85);
            if (!encoded)
                return std::nullopt;
            return encoded->data;
        };
        const std::optional<QByteArray> prepared = co_await offMainThread<std::optional<QByteArray>>(std::move(work));
        if (prepared)
            kept << *prepared;
        else
            ++failures;
        if (self)
            self->setAttachProcessing(self->m_attachProcessing - 1);
    }
    if (store)
        store->addImageAttachments(kept);
    if (failures == n)
        toast(QStringLiteral("图片处理失败，请换一张试试"), true);
    else if (failures > 0)
        toast(QString::number(failures) + QStringLiteral(" 张图片处理失败，已跳过"), true);
}

void CopilotPageController::chooseDocument()
{
    setShowAttachSheet(false);
    quietly(openDocumentPanelLater(QPointer<CopilotPageController>(this)));
}

QCoro::Task<> CopilotPageController::openDocumentPanelLater(QPointer<CopilotPageController> self)
{
    // The popover is on its way out; a panel over it would be covered.
    co_await Clock::shared().sleep(std::chrono::milliseconds(documentPanelDelayMs));
    if (!self)
        co_return;
    const QStringList paths
        = co_await FilePanels::shared().openFiles(QStringLiteral("选择文档"), documentNameFilters(), false);
    // A cancelled panel is no failure.
    if (!self || paths.isEmpty())
        co_return;
    co_await self->importDocument(paths.first());
}

QCoro::Task<> CopilotPageController::importDocument(QString path)
{
    QPointer<CopilotStore> store = m_store;
    const QFileInfo info(path);
    // Told before reading: a huge file is not worth loading to refuse it.
    if (info.exists() && info.size() > CopilotStore::maxDocumentBytes) {
        toast(QStringLiteral("文档超过 10MB 上限，请先压缩"), true);
        co_return;
    }
    auto read = [path]() -> std::optional<QByteArray> {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        // Still bounded: the file may have grown since it was looked at.
        QByteArray bytes = file.read(CopilotStore::maxDocumentBytes + 1);
        if (file.error() != QFileDevice::NoError)
            return std::nullopt;
        return bytes;
    };
    const std::optional<QByteArray> data = co_await offMainThread<std::optional<QByteArray>>(std::move(read));
    if (!data) {
        toast(QStringLiteral("文档读取失败"), true);
        co_return;
    }
    if (!store)
        co_return;
    store->addDocumentAttachment(info.fileName(), *data, documentMimeType(info.fileName(), *data));
}

QStringList CopilotPageController::documentNameFilters()
{
    // The three kinds the assistant reads: PDF, Word and plain text (with
    // the plain-text formats that are commonly saved under their own names).
    return { QStringLiteral("文档 (*.pdf *.docx *.txt *.md *.markdown *.csv)") };
}

QString CopilotPageController::documentMimeType(const QString& fileName, const QByteArray& data)
{
    static const QString pdf = QStringLiteral("application/pdf");
    static const QString text = QStringLiteral("text/plain");
    const QMimeDatabase db;
    if (db.mimeTypeForData(data).inherits(pdf))
        return pdf;
    const QMimeType type = db.mimeTypeForFileNameAndData(fileName, data);
    if (type.inherits(pdf))
        return pdf;
    if (type.inherits(wordDocumentType))
        return wordDocumentType;
    if (type.inherits(text))
        return text;
    // Whatever else came through the panel goes as the Word type, the one
    // binary document the assistant reads besides PDF.
    return wordDocumentType;
}

// The chat column ------------------------------------------------------------------

bool CopilotPageController::showLoginHint() const
{
    return !m_appState || !m_appState->signedIn();
}

bool CopilotPageController::showBanner() const
{
    return m_store && m_store->viewingLocalArchive();
}

bool CopilotPageController::showStopButton() const
{
    return !showBanner() && m_store && m_store->streaming();
}

bool CopilotPageController::showStrip() const
{
    if (showBanner())
        return false;
    const bool pending = m_store && !m_store->pendingAttachments().isEmpty();
    const bool uploading = m_store && m_store->uploadingAttachments();
    return pending || uploading || m_attachProcessing > 0;
}

bool CopilotPageController::typingVisible() const
{
    if (!m_store || !m_store->sending())
        return false;
    const QList<CopilotMessage>& messages = m_store->messages();
    if (messages.isEmpty())
        return true;
    const CopilotMessage& last = messages.constLast();
    return last.content.isEmpty() && last.actions.isEmpty();
}

// Menu ---------------------------------------------------------------------------------

QString CopilotPageController::currentTitle() const
{
    if (m_store && m_store->currentSessionId()) {
        const QString& id = *m_store->currentSessionId();
        for (const CopilotSessionSummary& s : m_store->sessions()) {
            if (s.id == id)
                return s.title;
        }
    }
    return CopilotStore::defaultTitle;
}

QVariantList CopilotPageController::menuItems() const
{
    QVariantList items { menuItem(
        QStringLiteral("新对话（清空上下文）"), QStringLiteral("plus.bubble"), QStringLiteral("new")) };
    if (m_store && m_store->currentSessionId()) {
        items << menuItem(QStringLiteral("重命名当前会话"), QStringLiteral("pencil.line"), QStringLiteral("rename"))
              << menuItem(QStringLiteral("归档当前会话"), QStringLiteral("archivebox"), QStringLiteral("archive"))
              << menuItem(QStringLiteral("删除当前会话"), QStringLiteral("trash"), QStringLiteral("delete"), true);
    }
    return items;
}

QString CopilotPageController::deleteTitle() const
{
    return QStringLiteral("删除会话「") + currentTitle() + QStringLiteral("」？");
}

void CopilotPageController::setShowRename(bool show)
{
    if (m_showRename == show)
        return;
    m_showRename = show;
    Q_EMIT showRenameChanged();
}

void CopilotPageController::setRenameText(const QString& text)
{
    if (m_renameText == text)
        return;
    m_renameText = text;
    Q_EMIT renameTextChanged();
}

void CopilotPageController::setShowDeleteCurrent(bool show)
{
    if (m_showDeleteCurrent == show)
        return;
    m_showDeleteCurrent = show;
    Q_EMIT showDeleteCurrentChanged();
}

void CopilotPageController::menuAction(const QString& op)
{
    if (!m_store)
        return;
    if (op == QLatin1String("new")) {
        newConversation();
    } else if (op == QLatin1String("rename")) {
        setRenameText(currentTitle());
        setShowRename(true);
    } else if (op == QLatin1String("archive")) {
        if (m_store->currentSessionId())
            m_store->startArchiveSession(*m_store->currentSessionId(), true);
    } else if (op == QLatin1String("delete")) {
        setShowDeleteCurrent(true);
    }
}

void CopilotPageController::saveRename()
{
    setShowRename(false);
    // The store trims, refuses an empty title and keeps the first 60 characters.
    if (m_store && m_store->currentSessionId())
        m_store->startRenameSession(*m_store->currentSessionId(), m_renameText);
}

void CopilotPageController::confirmDelete()
{
    setShowDeleteCurrent(false);
    if (m_store && m_store->currentSessionId())
        m_store->startDeleteSession(*m_store->currentSessionId());
}

void CopilotPageController::newConversation()
{
    if (m_store)
        m_store->newConversation();
}

// Reply actions -----------------------------------------------------------------

void CopilotPageController::setSection(AppSection section)
{
    if (m_appState && m_appState->section() != section)
        m_appState->setSection(section);
}

std::optional<AppSection> CopilotPageController::sectionForWebPath(const QString& path)
{
    const QStringList pieces = path.split(QLatin1Char('?'), Qt::SkipEmptyParts);
    const QString key = pieces.isEmpty() ? path : pieces.first();
    if (key == QLatin1String("/studio"))
        return AppSection::Create;
    if (key == QLatin1String("/prompts") || key == QLatin1String("/templates") || key == QLatin1String("/gallery"))
        return AppSection::Gallery;
    static const QStringList profile { QStringLiteral("/drama"), QStringLiteral("/canvas"), QStringLiteral("/pricing"),
        QStringLiteral("/dashboard"), QStringLiteral("/login") };
    if (profile.contains(key))
        return AppSection::Profile;
    return std::nullopt;
}

QString CopilotPageController::webHost()
{
    const QUrl base = APIClient::shared().baseUrl();
    QString host = base.host();
    if (base.port() != -1)
        host += QLatin1Char(':') + QString::number(base.port());
    return host;
}

void CopilotPageController::handleAction(const CopilotAction& action)
{
    using Kind = CopilotAction::Kind;
    switch (action.kind) {
    case Kind::DraftPrompt:
        if (m_createDraft)
            m_createDraft->applyPromptRatio(action.prompt, action.ratio, std::nullopt);
        if (m_appState && m_appState->createTab() != CreateTab::Image)
            m_appState->setCreateTab(CreateTab::Image);
        setSection(AppSection::Create);
        toast(QStringLiteral("咒语已填入创作台"));
        break;
    case Kind::CreateDrama:
        setSection(AppSection::Profile);
        toast(
            QStringLiteral("已创建《") + action.title + QStringLiteral("》：到「我的 → 漫剧工坊」查看，编辑请到网页版"),
            false, 3.6);
        break;
    case Kind::Navigate: {
        const std::optional<AppSection> section = sectionForWebPath(action.to);
        if (!section)
            toast(QStringLiteral("该页面请前往网页版 ") + webHost() + action.to, true, 3.0);
        else
            setSection(*section);
        break;
    }
    case Kind::QueryBalance:
        if (m_appState && !m_appState->demoMode())
            quietly(m_appState->refreshMe());
        break;
    case Kind::QueryWorks:
    case Kind::TaskResult:
    case Kind::GenerateImage:
        break;
    }
}

void CopilotPageController::handleActionOf(const QString& messageId, int actionIndex)
{
    if (!m_store)
        return;
    const QUuid id = QUuid::fromString(messageId);
    for (const CopilotMessage& m : m_store->messages()) {
        if (m.id == id) {
            if (actionIndex >= 0 && actionIndex < m.actions.size())
                handleAction(m.actions.at(actionIndex));
            return;
        }
    }
}

void CopilotPageController::repolish(const QString& prompt)
{
    sendText(repolishPrefix + prompt);
}

void CopilotPageController::ratioChanged(const QString& prompt, const QString& ratio)
{
    if (m_createDraft)
        m_createDraft->applyPromptRatio(prompt, ratio, std::nullopt);
    toast(QStringLiteral("预填比例已切到 ") + ratio + QStringLiteral("，点「去创作台调整」开工"));
}

void CopilotPageController::adjustInCreate(const QString& prompt, const QString& ratio)
{
    CopilotAction action;
    action.kind = CopilotAction::Kind::DraftPrompt;
    action.prompt = prompt;
    action.ratio = ratio;
    handleAction(action);
}

void CopilotPageController::generate(const QString& prompt, const QString& ratio)
{
    if (!m_store)
        return;
    const QString model = m_createDraft ? m_createDraft->model() : QString();
    quietly(m_store->runImageGeneration(prompt, ratio, model, std::nullopt, m_appState, m_genStore));
}

void CopilotPageController::retry()
{
    if (m_store)
        m_store->startRetryLast(m_genStore);
}

void CopilotPageController::copyText(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
    toast(QStringLiteral("已复制"));
}

void CopilotPageController::share(const QString& text)
{
    m_shareText = text;
    Q_EMIT shareChanged();
}

void CopilotPageController::transcribe(const QString& messageId, const QString& fileName)
{
    if (m_store)
        m_store->startTranscribeVoiceMessage(messageId, fileName);
}

// Empty state ---------------------------------------------------------------------

QStringList CopilotPageController::starters()
{
    return { QStringLiteral("帮我写个产品图咒语"), QStringLiteral("我想做漫剧"), QStringLiteral("积分怎么用") };
}

QVariantList CopilotPageController::quickActions()
{
    const auto tile = [](const QString& icon, const QString& title, const QString& subtitle, const QString& op) {
        return QVariantMap { { QStringLiteral("icon"), icon }, { QStringLiteral("title"), title },
            { QStringLiteral("subtitle"), subtitle }, { QStringLiteral("op"), op } };
    };
    return { tile(QStringLiteral("wand.and.stars"), QStringLiteral("写咒语"), QStringLiteral("一句话成图"),
                 QStringLiteral("prompt")),
        tile(QStringLiteral("film.stack"), QStringLiteral("建漫剧"), QStringLiteral("分镜自动起"),
            QStringLiteral("drama")),
        tile(QStringLiteral("bolt.fill"), QStringLiteral("查积分"), QStringLiteral("余额与冻结"),
            QStringLiteral("credits")),
        tile(QStringLiteral("flame"), QStringLiteral("灵感墙"), QStringLiteral("随机热门咒语"),
            QStringLiteral("inspiration")) };
}

void CopilotPageController::quickAction(const QString& op)
{
    const QStringList texts = starters();
    if (op == QLatin1String("prompt"))
        sendText(texts.at(0));
    else if (op == QLatin1String("drama"))
        sendText(texts.at(1));
    else if (op == QLatin1String("credits"))
        sendText(texts.at(2));
    else if (op == QLatin1String("inspiration"))
        showInspiration();
}

void CopilotPageController::showInspiration()
{
    quietly(runInspiration());
}

QCoro::Task<> CopilotPageController::runInspiration()
{
    QPointer<CopilotPageController> self(this);
    if (m_inspirationCards.isEmpty()) {
        // A tap while the first fetch is still out waits for that one.
        if (m_inspirationFetching)
            co_return;
        m_inspirationFetching = true;
        const bool demo = m_appState && m_appState->demoMode();
        const QList<Generation> jobs = m_genStore ? m_genStore->generations() : QList<Generation>();
        QList<PromptCard> cards = co_await PromptLibrary::fetch(demo, jobs, PromptLibrary::Fallback::JobsOnly);
        if (!self)
            co_return;
        m_inspirationFetching = false;
        m_inspirationCards = std::move(cards);
    }
    if (m_inspirationCards.isEmpty()) {
        toast(QStringLiteral("咒语库正在筹备中"), true);
        co_return;
    }
    const int pick = int(QRandomGenerator::global()->bounded(quint32(m_inspirationCards.size())));
    m_previewCard = m_inspirationCards.at(pick);
    Q_EMIT previewCardChanged();
}

// Sheets --------------------------------------------------------------------------

void CopilotPageController::closeShare()
{
    if (!m_shareText)
        return;
    m_shareText.reset();
    Q_EMIT shareChanged();
}

void CopilotPageController::copyShareText()
{
    if (m_shareText)
        copyText(*m_shareText);
}

void CopilotPageController::saveShareText()
{
    if (m_shareText)
        quietly(saveText(*m_shareText));
}

QCoro::Task<bool> CopilotPageController::saveText(QString text)
{
    const QStringList filters { QStringLiteral("文本 (*.txt)") };
    const std::optional<QString> path
        = co_await FilePanels::shared().saveFile(QStringLiteral("存储消息文本"), QStringLiteral("消息.txt"), filters);
    if (!path)
        co_return false;
    QSaveFile file(*path);
    const QByteArray bytes = text.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        toast(QStringLiteral("保存失败：") + file.errorString(), true);
        co_return false;
    }
    toast(QStringLiteral("已保存"));
    co_return true;
}

QVariant CopilotPageController::previewCardValue() const
{
    return m_previewCard ? QVariant::fromValue(*m_previewCard) : QVariant();
}

void CopilotPageController::openPreview(const QVariant& card)
{
    if (card.isNull() || !card.canConvert<PromptCard>())
        return;
    m_previewCard = card.value<PromptCard>();
    Q_EMIT previewCardChanged();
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
    const PromptCard used = card.value<PromptCard>();
    cancelPreview();
    PromptCardActions::use(used, m_createDraft, m_appState);
}

void CopilotPageController::openMedia(const QString& kind, const QString& location, const QString& prompt)
{
    m_mediaPreview = CopilotCardKit::preview(kind, location, prompt);
    Q_EMIT mediaPreviewChanged();
}

void CopilotPageController::closeMedia()
{
    if (m_mediaPreview.isNull())
        return;
    m_mediaPreview = QVariant();
    Q_EMIT mediaPreviewChanged();
}

// Rows ----------------------------------------------------------------------------

QString CopilotRowKit::layoutOf(const QString& role)
{
    if (role == QLatin1String("system"))
        return QStringLiteral("system");
    if (role == QLatin1String("user"))
        return QStringLiteral("user");
    return QStringLiteral("assistant");
}

bool CopilotRowKit::showsEngineLabel(const QVariant& engineVia)
{
    return engineVia.typeId() == QMetaType::QString && engineVia.toString() == QLatin1String("byok");
}

QVariantList CopilotRowKit::menuEntries(bool canRetry, bool canTranscribe)
{
    const auto entry = [](const QString& title, const QString& icon, const QString& op) {
        return QVariantMap { { QStringLiteral("title"), title }, { QStringLiteral("icon"), icon },
            { QStringLiteral("op"), op } };
    };
    QVariantList entries { entry(QStringLiteral("复制"), QStringLiteral("doc.on.doc"), QStringLiteral("copy")) };
    if (canTranscribe)
        entries << entry(QStringLiteral("转文字"), QStringLiteral("text.quote"), QStringLiteral("transcribe"));
    if (canRetry)
        entries << entry(QStringLiteral("重试"), QStringLiteral("arrow.clockwise"), QStringLiteral("retry"));
    entries << entry(QStringLiteral("分享"), QStringLiteral("square.and.arrow.up"), QStringLiteral("share"));
    return entries;
}

double CopilotRowKit::cursorOpacity(double seconds, bool reduceMotion)
{
    if (reduceMotion)
        return 1.0;
    const auto halves = static_cast<qint64>(std::floor(2.0 * seconds));
    return (halves % 2 != 0) ? 0.15 : 1.0;
}

int CopilotRowKit::activeDot(double seconds, bool reduceMotion)
{
    if (reduceMotion)
        return -1;
    const auto steps = static_cast<qint64>(std::floor(seconds / 0.45));
    return int(((steps % 3) + 3) % 3);
}

double CopilotRowKit::nowSeconds()
{
    return double(Clock::shared().now().toMSecsSinceEpoch()) / 1000.0;
}
