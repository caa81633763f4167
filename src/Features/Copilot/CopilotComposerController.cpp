#include "Features/Copilot/CopilotComposerController.h"

#include "Core/Design/ImageEncoding.h"
#include "Core/Design/ToastCenter.h"
#include "Core/Platform/FilePanels.h"
#include "Core/State/AppState.h"
#include "Core/State/GenerationStore.h"
#include "Features/Copilot/CopilotRounds.h"
#include "Features/Copilot/CopilotRowKit.h"
#include "Features/Copilot/CopilotStore.h"
#include "Shared/CallOutcome.h"
#include "Shared/Clock.h"
#include "Shared/OffMainThread.h"
#include "Shared/ScopeGuard.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeDatabase>
#include <QQuickTextDocument>
#include <QTextDocument>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <chrono>

const QString CopilotComposerController::placeholderText = QStringLiteral("说点什么，比如「帮我写个咖啡店海报咒语」");
const QString CopilotComposerController::wordDocumentType
    = QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document");

namespace {

void toastError(const QString& text)
{
    ToastCenter::shared().show(text, true);
}

} // namespace

void CopilotPageContext::sendText(const QString& text) const
{
    if (store)
        store->startSend(text, genStore);
}

CopilotComposerController::CopilotComposerController(const CopilotPageContext* context, QObject* parent)
    : QObject(parent)
    , m_context(context)
{
    connect(this, &CopilotComposerController::inputChanged, this, &CopilotComposerController::composerChanged);
}

void CopilotComposerController::setInput(const QString& input)
{
    if (m_input == input)
        return;
    remember(editorCursor());
    placeInput(input, input.size());
}

void CopilotComposerController::placeInput(QString input, qsizetype cursor)
{
    const qsizetype start = CopilotRowKit::shownEndStart(input, shownCost);
    const qsizetype hidden = CopilotRowKit::characterCount(QStringView(input).first(start));
    CopilotRowKit::markDrawn(QStringView(input).sliced(start));
    m_selectionBefore.reset();
    m_selectionRunsOn = false;
    m_reachesUnshown = false;
    keepInput(std::move(input), start, hidden);
    Q_EMIT cursorPlaced(int(std::clamp<qsizetype>(cursor - start, 0, m_input.size() - start)));
    markEditorHistory();
}

void CopilotComposerController::keepInput(QString input, qsizetype shownStart, qsizetype hiddenChars)
{
    m_input = std::move(input);
    m_shownStart = shownStart;
    m_hiddenChars = hiddenChars;
    Q_EMIT inputChanged();
    Q_EMIT hiddenNoteChanged();
}

QString CopilotComposerController::hiddenNote() const
{
    if (m_hiddenChars == 0)
        return {};
    return CopilotRowKit::unshownNote(QStringLiteral("前面"), m_hiddenChars,
        m_selectionRunsOn ? QStringLiteral("已一并选中") : QStringLiteral("发送时一并发出"));
}

void CopilotComposerController::remember(qsizetype cursor)
{
    m_undo.append({ m_input, cursor });
    m_redo.clear();
    trimHistory(m_undo);
}

void CopilotComposerController::trimHistory(QList<Draft>& stack)
{
    // Each state is a text of its own (up to megabytes): the oldest go first,
    // but the newest step always stays.
    const auto held = [this] {
        qsizetype chars = 0;
        for (const QList<Draft>* list : { &m_undo, &m_redo }) {
            for (const Draft& draft : *list)
                chars += draft.text.size();
        }
        return chars;
    };
    while (stack.size() > 1 && (stack.size() > historySteps || held() > historyChars))
        stack.removeFirst();
}

void CopilotComposerController::forgetHistory()
{
    m_undo.clear();
    m_redo.clear();
}

bool CopilotComposerController::undo()
{
    if (m_undo.isEmpty())
        return false;
    Draft previous = m_undo.takeLast();
    m_redo.append({ m_input, editorCursor() });
    trimHistory(m_redo);
    placeInput(std::move(previous.text), previous.cursor);
    return true;
}

bool CopilotComposerController::redo()
{
    if (m_redo.isEmpty())
        return false;
    Draft next = m_redo.takeLast();
    m_undo.append({ m_input, editorCursor() });
    trimHistory(m_undo);
    placeInput(std::move(next.text), next.cursor);
    return true;
}

CopilotComposerController::Span CopilotComposerController::editorSpan(
    qsizetype selectionStart, qsizetype selectionEnd) const
{
    const qsizetype shownLength = m_input.size() - m_shownStart;
    const qsizetype start = std::clamp<qsizetype>(std::min(selectionStart, selectionEnd), 0, shownLength);
    return { start, std::clamp<qsizetype>(std::max(selectionStart, selectionEnd), start, shownLength) };
}

CopilotComposerController::Span CopilotComposerController::wholeSpan(Span selection) const
{
    if (runsOn(selection))
        return { 0, m_shownStart + selection.end };
    return { m_shownStart + selection.start, m_shownStart + selection.end };
}

bool CopilotComposerController::runsOn(Span selection) const
{
    return m_reachesUnshown && m_shownStart > 0 && selection.start == 0 && selection.end > 0;
}

void CopilotComposerController::editorWillChange(int selectionStart, int selectionEnd)
{
    m_selectionBefore = editorSpan(selectionStart, selectionEnd);
    // Taken now: the editor moves its selection before it tells of the edit.
    m_selectionBeforeRunsOn = runsOn(*m_selectionBefore);
}

void CopilotComposerController::editorSelected(int selectionStart, int selectionEnd)
{
    const Span selection = editorSpan(selectionStart, selectionEnd);
    // A selection that leaves the shown part's start no longer reaches
    // over it.
    if (selection.start > 0 || selection.end == 0)
        m_reachesUnshown = false;
    followSelection(selection);
}

void CopilotComposerController::extendSelectionOverUnshown()
{
    m_reachesUnshown = m_shownStart > 0;
    if (m_editor)
        followSelection(
            editorSpan(m_editor->property("selectionStart").toInt(), m_editor->property("selectionEnd").toInt()));
}

void CopilotComposerController::followSelection(Span selection)
{
    const bool before = m_selectionRunsOn;
    m_selectionRunsOn = runsOn(selection);
    if (m_selectionRunsOn != before)
        Q_EMIT hiddenNoteChanged();
}

void CopilotComposerController::editorEdited(const QString& shown)
{
    const std::optional<Span> before = std::exchange(m_selectionBefore, std::nullopt);
    const QStringView old = QStringView(m_input).sliced(m_shownStart);
    if (old == shown)
        return;
    if (before && m_selectionBeforeRunsOn && shown.endsWith(old.sliced(before->end))) {
        // The editor replaced a selection that ran on over the unshown part:
        // that part went with it, and what the editor holds is all.
        remember(m_shownStart + before->end);
        m_selectionRunsOn = false;
        keepInput(shown, 0, 0);
        markEditorHistory();
        return;
    }
    // An edit of the user's own: what was undone here stays undone.
    m_redo.clear();
    // Typed text stays where it was typed: the editor keeps all it holds.
    const QStringView hidden = QStringView(m_input).first(m_shownStart);
    QString text;
    text.reserve(hidden.size() + shown.size());
    text += hidden;
    text += shown;
    keepInput(std::move(text), m_shownStart, m_hiddenChars);
}

bool CopilotComposerController::paste(int selectionStart, int selectionEnd, bool primarySelection)
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QString pasted
        = clipboard ? clipboard->text(primarySelection ? QClipboard::Selection : QClipboard::Clipboard) : QString();
    if (pasted.isEmpty())
        return false;
    const Span selection = editorSpan(selectionStart, selectionEnd);
    const Span whole = wholeSpan(selection);
    const qsizetype length = m_input.size() - (whole.end - whole.start) + pasted.size();
    QString text;
    text.reserve(length);
    text += QStringView(m_input).first(whole.start);
    text += pasted;
    text += QStringView(m_input).sliced(whole.end);
    // A text the editor draws quickly whole is its own to paste.
    if (m_shownStart == 0 && length <= shownCost && CopilotRowKit::drawLimit(text, shownCost) == text.size()) {
        CopilotRowKit::markDrawn(text);
        return false;
    }
    // Refused at once, the text as it was: the editor never lays it out.
    if (CopilotRounds::refusedAsTooLong(text))
        return true;
    remember(m_shownStart + selection.end);
    placeInput(std::move(text), whole.start + pasted.size());
    return true;
}

bool CopilotComposerController::copySelection(int selectionStart, int selectionEnd, bool cut)
{
    const Span selection = editorSpan(selectionStart, selectionEnd);
    if (!runsOn(selection))
        return false;
    const Span whole = wholeSpan(selection);
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(m_input.first(whole.end));
    if (cut) {
        remember(whole.end);
        placeInput(m_input.sliced(whole.end), 0);
    }
    return true;
}

void CopilotComposerController::clearInput()
{
    if (m_input.isEmpty())
        return;
    remember(editorCursor());
    placeInput(QString(), 0);
}

void CopilotComposerController::watchEditor(QQuickItem* editor)
{
    if (m_editor) {
        m_editor->removeEventFilter(this);
        disconnect(m_editor, nullptr, this, nullptr);
    }
    m_editor = editor;
    if (!editor)
        return;
    editor->installEventFilter(this);
    connect(editor, SIGNAL(selectionStartChanged()), this, SLOT(followEditorSelection()));
    connect(editor, SIGNAL(selectionEndChanged()), this, SLOT(followEditorSelection()));
    markEditorHistory();
}

bool CopilotComposerController::extendsOverUnshown(const QKeyEvent* event, int selectionStart, int selectionEnd) const
{
    if (event->matches(QKeySequence::SelectAll) || event->matches(QKeySequence::SelectStartOfDocument))
        return true;
    // A key that selects further back while the selection already begins
    // at the shown part's start, its cursor there: the user plainly goes on
    // over the part before.
    static constexpr QKeySequence::StandardKey backwards[]
        = { QKeySequence::SelectPreviousChar, QKeySequence::SelectPreviousWord, QKeySequence::SelectPreviousLine,
              QKeySequence::SelectPreviousPage, QKeySequence::SelectStartOfLine, QKeySequence::SelectStartOfBlock };
    const bool atStart = std::min(selectionStart, selectionEnd) == 0 && std::max(selectionStart, selectionEnd) > 0
        && m_editor->property("cursorPosition").toInt() == 0;
    return atStart
        && std::any_of(std::begin(backwards), std::end(backwards), [event](auto key) { return event->matches(key); });
}

void CopilotComposerController::followEditorSelection()
{
    if (m_editor)
        editorSelected(m_editor->property("selectionStart").toInt(), m_editor->property("selectionEnd").toInt());
}

QTextDocument* CopilotComposerController::editorDocument() const
{
    const auto* document = m_editor ? m_editor->property("textDocument").value<QQuickTextDocument*>() : nullptr;
    return document ? document->textDocument() : nullptr;
}

void CopilotComposerController::markEditorHistory()
{
    const QTextDocument* document = editorDocument();
    m_editorSteps = document ? document->availableUndoSteps() : 0;
}

qsizetype CopilotComposerController::editorCursor() const
{
    const qsizetype shownLength = m_input.size() - m_shownStart;
    const qsizetype cursor = m_editor ? m_editor->property("cursorPosition").toInt() : shownLength;
    return m_shownStart + std::clamp<qsizetype>(cursor, 0, shownLength);
}

bool CopilotComposerController::editorKeyPressed(const QKeyEvent* event)
{
    const int start = m_editor->property("selectionStart").toInt();
    const int end = m_editor->property("selectionEnd").toInt();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool redoKey = event->matches(QKeySequence::Redo)
        || (event->key() == Qt::Key_Y && modifiers == Qt::ControlModifier)
        || (event->key() == Qt::Key_Z && modifiers == (Qt::ControlModifier | Qt::ShiftModifier));
    // The editor's own edits since the last change made here are its to
    // undo; before them come the changes made here.
    if (event->matches(QKeySequence::Undo) || redoKey) {
        m_selectionBefore.reset();
        const QTextDocument* document = editorDocument();
        if (redoKey) {
            if (document && document->isRedoAvailable())
                QMetaObject::invokeMethod(m_editor, "redo");
            else
                redo();
        } else if (document && document->availableUndoSteps() > m_editorSteps) {
            QMetaObject::invokeMethod(m_editor, "undo");
        } else {
            undo();
        }
        return true;
    }
    editorWillChange(start, end);
    if (extendsOverUnshown(event, start, end))
        extendSelectionOverUnshown();
    const bool cut = event->matches(QKeySequence::Cut);
    if (cut || event->matches(QKeySequence::Copy))
        return copySelection(start, end, cut);
    return false;
}

bool CopilotComposerController::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_editor || watched != m_editor)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        return editorKeyPressed(static_cast<QKeyEvent*>(event));
    case QEvent::InputMethod:
        editorWillChange(m_editor->property("selectionStart").toInt(), m_editor->property("selectionEnd").toInt());
        return false;
    default:
        return false;
    }
}

void CopilotComposerController::setEditorFocused(bool focused)
{
    if (m_editorFocused == focused)
        return;
    m_editorFocused = focused;
    Q_EMIT editorFocusedChanged();
}

bool CopilotComposerController::canSend() const
{
    const CopilotStore* store = m_context->store;
    if (store && (store->sending() || store->uploadingAttachments()))
        return false;
    // Not through trimmed(): that copies megabytes of a long text at every change.
    return std::any_of(m_input.cbegin(), m_input.cend(), [](QChar c) { return !c.isSpace(); });
}

bool CopilotComposerController::showNewlineButton() const
{
    return m_context->appState ? m_context->appState->enterToSend() : true;
}

void CopilotComposerController::setShowAttachSheet(bool show)
{
    if (m_showAttachSheet == show)
        return;
    m_showAttachSheet = show;
    Q_EMIT showAttachSheetChanged();
}

void CopilotComposerController::setAttachProcessing(int count)
{
    count = std::max(count, 0);
    if (m_attachProcessing == count)
        return;
    m_attachProcessing = count;
    Q_EMIT attachProcessingChanged();
}

void CopilotComposerController::send()
{
    // A message too long to send is refused before it goes: its words stay
    // in the editor.
    if (!canSend() || CopilotRounds::refusedAsTooLong(m_input))
        return;
    const QString text = m_input;
    forgetHistory();
    placeInput(QString(), 0);
    sendText(text);
}

void CopilotComposerController::sendText(const QString& text)
{
    m_context->sendText(text);
}

bool CopilotComposerController::returnPressed(bool shift, bool composing, bool autoRepeat)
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

void CopilotComposerController::appendNewline()
{
    remember(editorCursor());
    placeInput(m_input + QLatin1Char('\n'), m_input.size() + 1);
}

void CopilotComposerController::stop()
{
    if (m_context->store)
        m_context->store->stopStreaming();
}

void CopilotComposerController::removeAttachment(const QString& id)
{
    if (m_context->store)
        m_context->store->removePendingAttachment(id);
}

QString CopilotComposerController::attachmentImageUrl(const QString& id) const
{
    if (!m_context->store)
        return {};
    const QUuid key = QUuid::fromString(id);
    for (const PendingAttachment& a : m_context->store->pendingAttachments()) {
        if (a.id == key && a.kind == PendingAttachment::Kind::Image)
            return QStringLiteral("data:") + a.mimeType + QStringLiteral(";base64,")
                + QString::fromLatin1(a.data.toBase64());
    }
    return {};
}

void CopilotComposerController::pickPictures()
{
    setShowAttachSheet(false);
    quietly(runPicturePanel());
}

QCoro::Task<> CopilotComposerController::runPicturePanel()
{
    QPointer<CopilotComposerController> self(this);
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

QCoro::Task<> CopilotComposerController::processPhotoData(QList<QByteArray> pictures)
{
    return prepareAndAdd(QPointer<CopilotComposerController>(this), m_context->store, std::move(pictures));
}

QCoro::Task<> CopilotComposerController::prepareAndAdd(
    QPointer<CopilotComposerController> self, QPointer<CopilotStore> store, QList<QByteArray> pictures)
{
    const int n = int(pictures.size());
    if (n == 0)
        co_return;
    // Counted down one picture at a time; whatever ends the preparation
    // early takes the rest off the count.
    int waiting = n;
    if (self)
        self->setAttachProcessing(self->m_attachProcessing + n);
    const ScopeGuard settle([&self, &waiting] {
        if (self)
            self->setAttachProcessing(self->m_attachProcessing - waiting);
    });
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
        --waiting;
        if (self)
            self->setAttachProcessing(self->m_attachProcessing - 1);
    }
    if (store)
        store->addImageAttachments(kept);
    if (failures == n)
        toastError(QStringLiteral("图片处理失败，请换一张试试"));
    else if (failures > 0)
        toastError(QString::number(failures) + QStringLiteral(" 张图片处理失败，已跳过"));
}

void CopilotComposerController::chooseDocument()
{
    setShowAttachSheet(false);
    quietly(openDocumentPanelLater(QPointer<CopilotComposerController>(this)));
}

QCoro::Task<> CopilotComposerController::openDocumentPanelLater(QPointer<CopilotComposerController> self)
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

QCoro::Task<> CopilotComposerController::importDocument(QString path)
{
    QPointer<CopilotStore> store = m_context->store;
    const QFileInfo info(path);
    // Told before reading: a huge file is not worth loading to refuse it.
    if (info.exists() && info.size() > CopilotAttachments::maxDocumentBytes) {
        toastError(QStringLiteral("文档超过 10MB 上限，请先压缩"));
        co_return;
    }
    auto read = [path]() -> std::optional<QByteArray> {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        // Still bounded: the file may have grown since it was looked at.
        QByteArray bytes = file.read(CopilotAttachments::maxDocumentBytes + 1);
        if (file.error() != QFileDevice::NoError)
            return std::nullopt;
        return bytes;
    };
    const std::optional<QByteArray> data = co_await offMainThread<std::optional<QByteArray>>(std::move(read));
    if (!data) {
        toastError(QStringLiteral("文档读取失败"));
        co_return;
    }
    if (!store)
        co_return;
    store->addDocumentAttachment(info.fileName(), *data, documentMimeType(info.fileName(), *data));
}

QStringList CopilotComposerController::documentNameFilters()
{
    // The three kinds the assistant reads: PDF, Word and plain text (with
    // the plain-text formats that are commonly saved under their own names).
    return { QStringLiteral("文档 (*.pdf *.docx *.txt *.md *.markdown *.csv)") };
}

QString CopilotComposerController::documentMimeType(const QString& fileName, const QByteArray& data)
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

#include "moc_CopilotComposerController.cpp"
