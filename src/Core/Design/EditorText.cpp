#include "Core/Design/EditorText.h"

#include "Core/Design/DrawCost.h"
#include "Core/Design/FieldPaste.h"
#include "Core/Design/ToastCenter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickTextDocument>
#include <QScopedValueRollback>
#include <QTextDocument>

#include <algorithm>

namespace {

/// What an edit that made `before` into `after` put in: the part of `after`
/// between what the two share at their start and at their end (never half
/// of a surrogate pair).
QStringView insertedPart(QStringView before, QStringView after)
{
    const EditorText::Change change = EditorText::changeBetween(before, after);
    return after.sliced(change.start, after.size() - change.tail - change.start);
}

} // namespace

EditorText::Change EditorText::changeBetween(QStringView before, QStringView after)
{
    const qsizetype most = std::min(before.size(), after.size());
    Change change;
    while (change.start < most && before[change.start] == after[change.start])
        ++change.start;
    if (change.start > 0 && change.start < after.size() && after[change.start].isLowSurrogate())
        --change.start;
    while (change.tail < most - change.start
        && before[before.size() - 1 - change.tail] == after[after.size() - 1 - change.tail])
        ++change.tail;
    if (change.tail > 0 && after[after.size() - change.tail].isLowSurrogate())
        --change.tail;
    return change;
}

const QString EditorText::addressSpaceRefusal = QStringLiteral("地址中不能有空格，未粘贴");

bool EditorText::joinAddress(QString& text)
{
    const auto lineBreak = [](QChar c) {
        return c == u'\r' || c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    };
    QString joined;
    joined.reserve(text.size());
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !lineBreak(text[i]))
            continue;
        joined += QStringView(text).sliced(lineStart, i - lineStart).trimmed();
        lineStart = i + 1;
    }
    if (std::any_of(joined.cbegin(), joined.cend(), [](QChar c) { return c.isSpace(); }))
        return false;
    text = std::move(joined);
    return true;
}

EditorText::EditorText(const QString& unshownUse, QObject* parent)
    : QObject(parent)
    , m_unshownUse(unshownUse)
{
}

void EditorText::setPasteRule(const FieldRule& rule)
{
    if (m_pasteRule == rule)
        return;
    m_pasteRule = rule;
    if (m_editor)
        FieldPaste::of(m_editor)->setRule(rule);
    Q_EMIT pasteRuleChanged();
}

void EditorText::setInput(const QString& input)
{
    if (m_input == input)
        return;
    remember(editorCursor());
    placeInput(input, input.size());
}

void EditorText::placeInput(QString input, qsizetype cursor)
{
    const qsizetype start = DrawCost::shownEndStart(input, shownCost);
    const qsizetype hidden = DrawCost::characterCount(QStringView(input).first(start));
    DrawCost::markDrawn(QStringView(input).sliced(start));
    m_selectionBefore.reset();
    m_selectionRunsOn = false;
    m_reachesUnshown = false;
    keepInput(std::move(input), start, hidden);
    const int placed = int(std::clamp<qsizetype>(cursor - start, 0, m_input.size() - start));
    if (m_editor)
        m_editor->setProperty("cursorPosition", std::min(placed, m_editor->property("length").toInt()));
    Q_EMIT cursorPlaced(placed);
    markEditorHistory();
}

void EditorText::keepInput(QString input, qsizetype shownStart, qsizetype hiddenChars)
{
    m_input = std::move(input);
    m_shownStart = shownStart;
    m_hiddenChars = hiddenChars;
    showInEditor();
    Q_EMIT inputChanged();
    Q_EMIT hiddenNoteChanged();
}

void EditorText::showInEditor()
{
    // The whole of a long text never goes to the editor.
    if (m_editor && m_editor->property("text").toString() != QStringView(m_input).sliced(m_shownStart))
        m_editor->setProperty("text", shownInput());
}

bool EditorText::oneLine() const
{
    return m_editor && m_editor->inherits("QQuickTextInput");
}

void EditorText::clearLineHistory()
{
    if (!oneLine() || !m_editor->property("canUndo").toBool())
        return;
    // A one-line field drops its history when its text is set.
    const QScopedValueRollback setting(m_settingEditor, true);
    const int cursor = m_editor->property("cursorPosition").toInt();
    const QString shown = m_editor->property("text").toString();
    m_editor->setProperty("text", QString());
    m_editor->setProperty("text", shown);
    m_editor->setProperty("cursorPosition", cursor);
}

void EditorText::followEditorText()
{
    if (m_editor && !m_settingEditor)
        editorEdited(m_editor->property("text").toString());
}

QString EditorText::hiddenNote() const
{
    if (m_hiddenChars == 0)
        return {};
    return DrawCost::unshownNote(
        QStringLiteral("前面"), m_hiddenChars, m_selectionRunsOn ? QStringLiteral("已一并选中") : m_unshownUse);
}

void EditorText::remember(qsizetype cursor)
{
    m_undo.append({ m_input, cursor });
    m_redo.clear();
    trimHistory(m_undo);
}

void EditorText::trimHistory(QList<Draft>& stack)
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

void EditorText::resetInput(const QString& input)
{
    m_undo.clear();
    m_redo.clear();
    placeInput(input, input.size());
}

QString EditorText::takeInput()
{
    QString text = m_input;
    resetInput(QString());
    return text;
}

bool EditorText::hasWords() const
{
    return std::any_of(m_input.cbegin(), m_input.cend(), [](QChar c) { return !c.isSpace(); });
}

bool EditorText::undo()
{
    if (m_undo.isEmpty())
        return false;
    Draft previous = m_undo.takeLast();
    // Putting the earlier text in the editor drops the edits of its own that
    // the user undid there: they are redone from here, after this step.
    m_redo.append(std::exchange(m_editorRedo, {}));
    m_redo.append({ m_input, editorCursor() });
    trimHistory(m_redo);
    placeInput(std::move(previous.text), previous.cursor);
    return true;
}

bool EditorText::redo()
{
    if (m_redo.isEmpty())
        return false;
    Draft next = m_redo.takeLast();
    m_undo.append({ m_input, editorCursor() });
    trimHistory(m_undo);
    placeInput(std::move(next.text), next.cursor);
    return true;
}

EditorText::Span EditorText::editorSpan(qsizetype selectionStart, qsizetype selectionEnd) const
{
    const qsizetype shownLength = m_input.size() - m_shownStart;
    const qsizetype start = std::clamp<qsizetype>(std::min(selectionStart, selectionEnd), 0, shownLength);
    return { start, std::clamp<qsizetype>(std::max(selectionStart, selectionEnd), start, shownLength) };
}

EditorText::Span EditorText::wholeSpan(Span selection) const
{
    if (runsOn(selection))
        return { 0, m_shownStart + selection.end };
    return { m_shownStart + selection.start, m_shownStart + selection.end };
}

bool EditorText::runsOn(Span selection) const
{
    return m_reachesUnshown && m_shownStart > 0 && selection.start == 0 && selection.end > 0;
}

void EditorText::editorWillChange(int selectionStart, int selectionEnd)
{
    m_selectionBefore = editorSpan(selectionStart, selectionEnd);
    // Taken now: the editor moves its selection before it tells of the edit.
    m_selectionBeforeRunsOn = runsOn(*m_selectionBefore);
}

void EditorText::editorSelected(int selectionStart, int selectionEnd)
{
    const Span selection = editorSpan(selectionStart, selectionEnd);
    // A selection that leaves the shown part's start no longer reaches
    // over it.
    if (selection.start > 0 || selection.end == 0)
        m_reachesUnshown = false;
    followSelection(selection);
}

void EditorText::extendSelectionOverUnshown()
{
    m_reachesUnshown = m_shownStart > 0;
    if (m_editor)
        followSelection(
            editorSpan(m_editor->property("selectionStart").toInt(), m_editor->property("selectionEnd").toInt()));
}

void EditorText::followSelection(Span selection)
{
    const bool before = m_selectionRunsOn;
    m_selectionRunsOn = runsOn(selection);
    if (m_selectionRunsOn != before)
        Q_EMIT hiddenNoteChanged();
}

void EditorText::editorEdited(const QString& shown)
{
    const std::optional<Span> before = std::exchange(m_selectionBefore, std::nullopt);
    const QStringView old = QStringView(m_input).sliced(m_shownStart);
    if (old == shown)
        return;
    // What the editor drew anew: a later paste counts it as drawn.
    DrawCost::markDrawn(insertedPart(old, shown));
    if (before && m_selectionBeforeRunsOn && shown.endsWith(old.sliced(before->end))) {
        // The editor replaced a selection that ran on over the unshown part:
        // that part went with it, and what the editor holds is all.
        remember(m_shownStart + before->end);
        m_selectionRunsOn = false;
        keepInput(shown, 0, 0);
        markEditorHistory();
        return;
    }
    // An edit of the user's own: what was undone stays undone. The editor
    // stepping through its own history is none.
    if (!m_editorStepping) {
        m_redo.clear();
        m_editorRedo.clear();
    }
    // Typed text stays where it was typed: the editor keeps all it holds.
    const QStringView hidden = QStringView(m_input).first(m_shownStart);
    QString text;
    text.reserve(hidden.size() + shown.size());
    text += hidden;
    text += shown;
    keepInput(std::move(text), m_shownStart, m_hiddenChars);
}

bool EditorText::paste(int selectionStart, int selectionEnd, bool primarySelection)
{
    // Read as any field's paste is (a stand-in where there is no primary selection).
    QString pasted = FieldPaste::read(primarySelection ? QClipboard::Selection : QClipboard::Clipboard);
    bool shaped = false;
    if (m_address) {
        const QString read = pasted;
        if (!joinAddress(pasted)) {
            ToastCenter::shared().show(addressSpaceRefusal, true);
            return true;
        }
        shaped = pasted != read;
    } else if (oneLine()) {
        // A one-line field would keep a line break unseen and send it.
        FieldPaste::joinLines(pasted);
    }
    if (pasted.isEmpty())
        return false;
    const Span selection = editorSpan(selectionStart, selectionEnd);
    const Span whole = wholeSpan(selection);
    // Judged over the whole text, the part not shown included.
    const FieldRule::Decision decision = m_pasteRule.decide(m_input, whole.start, whole.end, pasted);
    switch (decision.outcome) {
    case FieldRule::Outcome::Refused:
    case FieldRule::Outcome::Nothing:
        ToastCenter::shared().show(decision.words, true);
        return true;
    case FieldRule::Outcome::Cut:
        pasted = decision.piece;
        break;
    case FieldRule::Outcome::Field:
        break;
    }
    const qsizetype length = m_input.size() - (whole.end - whole.start) + pasted.size();
    QString text;
    text.reserve(length);
    text += QStringView(m_input).first(whole.start);
    text += pasted;
    text += QStringView(m_input).sliced(whole.end);
    // Refused at once, the text as it was: the editor never lays it out.
    // A short text too: the editor's own paste knows nothing of this refusal.
    if (m_refusal && m_refusal(text))
        return true;
    // A text the editor lays out quickly whole is its own to paste, by the
    // same rule: the characters a text area has not drawn yet go in over a
    // few frames (FieldPaste), and its edit counts them as drawn. A one-line
    // field takes a paste at once: it must draw quickly too.
    const bool quick = oneLine() ? DrawCost::drawLimit(text, shownCost) == text.size()
                                 : DrawCost::costLimit(text, shownCost) == text.size();
    // An address joined here would be joined with spaces by the editor.
    if (m_shownStart == 0 && length <= shownCost && quick && !shaped)
        return false;
    remember(m_shownStart + selection.end);
    placeInput(std::move(text), whole.start + pasted.size());
    if (decision.outcome == FieldRule::Outcome::Cut)
        ToastCenter::shared().show(decision.words);
    return true;
}

bool EditorText::copySelection(int selectionStart, int selectionEnd, bool cut)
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

void EditorText::clearInput()
{
    if (m_input.isEmpty())
        return;
    remember(editorCursor());
    placeInput(QString(), 0);
}

void EditorText::watchEditor(QQuickItem* editor)
{
    if (m_editor) {
        m_editor->removeEventFilter(this);
        disconnect(m_editor, nullptr, this, nullptr);
        FieldPaste::of(m_editor)->stopTakingPastes(this);
    }
    m_editor = editor;
    if (!editor)
        return;
    // Its pastes are read here, so that a long text never passes through the
    // editor whole, and its typing is judged over the whole text.
    FieldPaste* pastes = FieldPaste::of(editor);
    pastes->setRule(m_pasteRule);
    const QPointer<EditorText> self(this);
    pastes->takePastesBy(
        this,
        [self](int selectionStart, int selectionEnd, bool primarySelection) {
            return self && self->paste(selectionStart, selectionEnd, primarySelection);
        },
        [self](int selectionStart, int selectionEnd) {
            if (!self)
                return FieldPaste::Whole {};
            const Span whole = self->wholeSpan(self->editorSpan(selectionStart, selectionEnd));
            return FieldPaste::Whole { self->m_input, whole.start, whole.end };
        });
    editor->installEventFilter(this);
    showInEditor();
    connect(editor, SIGNAL(textChanged()), this, SLOT(followEditorText()));
    connect(editor, SIGNAL(selectionStartChanged()), this, SLOT(followEditorSelection()));
    connect(editor, SIGNAL(selectionEndChanged()), this, SLOT(followEditorSelection()));
    markEditorHistory();
}

bool EditorText::extendsOverUnshown(const QKeyEvent* event, int selectionStart, int selectionEnd) const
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

void EditorText::followEditorSelection()
{
    if (m_editor)
        editorSelected(m_editor->property("selectionStart").toInt(), m_editor->property("selectionEnd").toInt());
}

QTextDocument* EditorText::editorDocument() const
{
    const auto* document = m_editor ? m_editor->property("textDocument").value<QQuickTextDocument*>() : nullptr;
    return document ? document->textDocument() : nullptr;
}

void EditorText::markEditorHistory()
{
    m_editorRedo.clear();
    const QTextDocument* document = editorDocument();
    m_editorSteps = document ? document->availableUndoSteps() : 0;
    clearLineHistory();
}

qsizetype EditorText::editorCursor() const
{
    const qsizetype shownLength = m_input.size() - m_shownStart;
    const qsizetype cursor = m_editor ? m_editor->property("cursorPosition").toInt() : shownLength;
    return m_shownStart + std::clamp<qsizetype>(cursor, 0, shownLength);
}

bool EditorText::editorKeyPressed(const QKeyEvent* event)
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
        // A one-line field's history holds only its own edits (see markEditorHistory).
        const QTextDocument* document = editorDocument();
        const bool editorRedoes = document ? document->isRedoAvailable() : m_editor->property("canRedo").toBool();
        const bool editorUndoes
            = document ? document->availableUndoSteps() > m_editorSteps : m_editor->property("canUndo").toBool();
        if (redoKey) {
            if (editorRedoes) {
                stepEditor("redo");
                if (!m_editorRedo.isEmpty())
                    m_editorRedo.removeLast();
            } else {
                redo();
            }
        } else if (editorUndoes) {
            m_editorRedo.append({ m_input, editorCursor() });
            stepEditor("undo");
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

void EditorText::stepEditor(const char* step)
{
    const QScopedValueRollback stepping(m_editorStepping, true);
    QMetaObject::invokeMethod(m_editor, step);
}

bool EditorText::eventFilter(QObject* watched, QEvent* event)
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

void EditorText::appendNewline()
{
    remember(editorCursor());
    placeInput(m_input + QLatin1Char('\n'), m_input.size() + 1);
}

#include "moc_EditorText.cpp"
