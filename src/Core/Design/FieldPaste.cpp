#include "Core/Design/FieldPaste.h"

#include "Core/Design/ToastCenter.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QQuickWindow>
#include <QTextCursor>
#include <QTextDocument>
#include <QtQml/qqml.h>

#include <algorithm>

namespace {

FieldPaste::Reader& standInReader()
{
    static FieldPaste::Reader reader;
    return reader;
}

QString pastedText(QClipboard::Mode mode)
{
    if (const FieldPaste::Reader& reader = standInReader())
        return reader(mode);
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text(mode) : QString();
}

} // namespace

FieldPaste::FieldPaste(QObject* field)
    : QObject(field)
    , m_field(qobject_cast<QQuickItem*>(field))
{
    if (m_field)
        m_field->installEventFilter(this);
}

FieldPaste* FieldPaste::qmlAttachedProperties(QObject* field)
{
    return new FieldPaste(field);
}

void FieldPaste::setRule(const FieldRule& rule)
{
    if (m_rule == rule)
        return;
    m_rule = rule;
    Q_EMIT ruleChanged();
}

FieldPaste* FieldPaste::of(QQuickItem* item)
{
    return qobject_cast<FieldPaste*>(qmlAttachedPropertiesObject<FieldPaste>(item, true));
}

void FieldPaste::takePastesBy(const QObject* owner, Taker take, WholeText whole)
{
    m_takerOwner = owner;
    m_taker = std::move(take);
    m_whole = std::move(whole);
}

void FieldPaste::stopTakingPastes(const QObject* owner)
{
    if (m_takerOwner != owner)
        return;
    m_takerOwner = nullptr;
    m_taker = {};
    m_whole = {};
}

void FieldPaste::useReader(Reader reader)
{
    standInReader() = std::move(reader);
}

QString FieldPaste::read(QClipboard::Mode mode)
{
    return pastedText(mode);
}

bool FieldPaste::paste(int start, int end, bool primarySelection)
{
    if (m_taker) {
        if (m_taker(start, end, primarySelection))
            return true;
    } else if (m_rule.ceiling() <= 0) {
        return false;
    }
    if (!m_field)
        return false;
    // Read once and dropped on return: a refused paste leaves nothing behind.
    QString pasted = pastedText(primarySelection ? QClipboard::Selection : QClipboard::Clipboard);
    if (pasted.isEmpty())
        return false;
    // A one-line field would keep a line break unseen (drawn as a space) and send it.
    const bool joined = oneLine() && joinLines(pasted);
    const QString text = m_field->property("text").toString();
    const int length = int(text.size());
    const int from = std::clamp(std::min(start, end), 0, length);
    const int to = std::clamp(std::max(start, end), from, length);
    const FieldRule::Decision decision = decide(from, to, pasted);
    switch (decision.outcome) {
    case FieldRule::Outcome::Field:
        if (m_field->inherits("QQuickTextEdit")) {
            // Each character the window has not drawn yet costs it a glyph to
            // make: a text of many goes in over several frames.
            QList<qsizetype> ends = FieldRule::piecesOfNewGlyphs(pasted, newGlyphsPerFrame);
            if (ends.size() > 1) {
                spread(from, to, std::move(pasted), std::move(ends));
                return true;
            }
        }
        if (!joined)
            return false;
        replace(from, to, pasted);
        return true;
    case FieldRule::Outcome::Refused:
    case FieldRule::Outcome::Nothing:
        ToastCenter::shared().show(decision.words, true);
        return true;
    case FieldRule::Outcome::Cut:
        replace(from, to, decision.piece);
        ToastCenter::shared().show(decision.words);
        return true;
    }
    return false;
}

void FieldPaste::spread(int start, int end, QString text, QList<qsizetype> ends)
{
    finishSpread();
    replace(start, end, text.first(ends.constFirst()));
    const int at = start + int(ends.constFirst());
    m_spread = Spread { std::move(text), std::move(ends), 1, at, 0 };
    m_spread->length = m_field->property("length").toInt();
    // Any act of the user first puts the rest in place: what they act on (a
    // send, an edit) is the whole paste.
    QCoreApplication::instance()->installEventFilter(this);
    if (QQuickWindow* window = m_field->window()) {
        connect(window, &QQuickWindow::frameSwapped, this, &FieldPaste::nextPiece, Qt::QueuedConnection);
        window->update();
    }
}

void FieldPaste::nextPiece()
{
    if (!m_spread)
        return;
    // The field was changed by something else: what is left no longer has its place.
    if (!m_field || m_field->property("length").toInt() != m_spread->length) {
        stopSpread();
        return;
    }
    Spread& spread = *m_spread;
    const qsizetype from = spread.ends.at(spread.next - 1);
    const qsizetype to = spread.ends.at(spread.next);
    insertJoined(spread.at, spread.text.sliced(from, to - from));
    spread.at += int(to - from);
    spread.length = m_field->property("length").toInt();
    if (++spread.next == spread.ends.size())
        stopSpread();
    else if (QQuickWindow* window = m_field->window())
        window->update();
}

void FieldPaste::finishSpread()
{
    if (!m_spread)
        return;
    if (m_field && m_field->property("length").toInt() == m_spread->length) {
        const qsizetype from = m_spread->ends.at(m_spread->next - 1);
        insertJoined(m_spread->at, m_spread->text.sliced(from));
    }
    stopSpread();
}

void FieldPaste::stopSpread()
{
    m_spread.reset();
    QCoreApplication::instance()->removeEventFilter(this);
    if (m_field && m_field->window())
        disconnect(m_field->window(), &QQuickWindow::frameSwapped, this, &FieldPaste::nextPiece);
}

void FieldPaste::insertJoined(int at, const QString& piece)
{
    const auto* document = m_field->property("textDocument").value<QQuickTextDocument*>();
    if (!document || !document->textDocument())
        return;
    // One step of the field's undo with the paste's first piece.
    QTextCursor cursor(document->textDocument());
    cursor.setPosition(at);
    cursor.joinPreviousEditBlock();
    cursor.insertText(piece);
    cursor.endEditBlock();
    m_field->setProperty("cursorPosition", at + int(piece.size()));
}

bool FieldPaste::joinLines(QString& text)
{
    const auto lineBreak = [](QChar c) {
        return c == u'\r' || c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    };
    bool joined = false;
    bool broken = false; // a run of breaks since the last character kept
    qsizetype out = 0;
    for (const QChar c : std::as_const(text)) {
        if (lineBreak(c)) {
            joined = true;
            broken = out > 0;
            continue;
        }
        if (broken)
            text[out++] = u' ';
        broken = false;
        text[out++] = c;
    }
    text.truncate(out);
    return joined;
}

FieldRule::Decision FieldPaste::decideTyped(const QString& typed) const
{
    return decide(m_field->property("selectionStart").toInt(), m_field->property("selectionEnd").toInt(), typed);
}

FieldRule::Decision FieldPaste::decide(int start, int end, const QString& pasted) const
{
    if (m_whole) {
        const Whole whole = m_whole(start, end);
        return m_rule.decide(whole.text, whole.start, whole.end, pasted);
    }
    const QString text = m_field->property("text").toString();
    const int length = int(text.size());
    const int from = std::clamp(std::min(start, end), 0, length);
    const int to = std::clamp(std::max(start, end), from, length);
    return m_rule.decide(text, from, to, pasted);
}

bool FieldPaste::commitAtLimit(QInputMethodEvent* event)
{
    if (!m_rule.cuts() || event->commitString().isEmpty() || m_committing)
        return false;
    const FieldRule::Decision decision = decideTyped(event->commitString());
    if (decision.outcome == FieldRule::Outcome::Field)
        return false;
    // What fits is committed, as a field with a maximum length does; the
    // composition ends either way.
    QInputMethodEvent fitted(QString(), event->attributes());
    fitted.setCommitString(decision.piece, event->replacementStart(), event->replacementLength());
    m_committing = true;
    QCoreApplication::sendEvent(m_field, &fitted);
    m_committing = false;
    ToastCenter::shared().show(QStringLiteral("已达上限 %1 字，多出的字未输入").arg(m_rule.ceiling()));
    return true;
}

bool FieldPaste::eventFilter(QObject* watched, QEvent* event)
{
    if (m_spread) {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
        case QEvent::Wheel:
            finishSpread();
            break;
        default:
            break;
        }
    }
    if (watched != m_field)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!editable())
            return false;
        if (!key->matches(QKeySequence::Paste)) {
            const QString typed = m_rule.cuts() ? typedText(key) : QString();
            if (typed.isEmpty() || decideTyped(typed).outcome == FieldRule::Outcome::Field)
                return false;
            // At the limit the key is refused, the text and cursor as they were.
            event->accept();
            return true;
        }
        if (!paste(m_field->property("selectionStart").toInt(), m_field->property("selectionEnd").toInt(), false))
            return false;
        event->accept();
        return true;
    }
    case QEvent::InputMethod:
        if (!editable() || !commitAtLimit(static_cast<QInputMethodEvent*>(event)))
            return false;
        event->accept();
        return true;
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::MiddleButton || !editable())
            return false;
        // A middle click pastes where it lands, over no selection.
        const int at = positionAt(mouse->position());
        m_middleTaken = paste(at, at, true);
        if (!m_middleTaken)
            return false;
        event->accept();
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() != Qt::MiddleButton || !m_middleTaken)
            return false;
        m_middleTaken = false;
        event->accept();
        return true;
    default:
        return false;
    }
}

QString FieldPaste::typedText(const QKeyEvent* key) const
{
    // A text area begins a line at Return or Enter, Shift's too (a line separator).
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !oneLine())
        return modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier ? QStringLiteral("\n") : QString();
    // Any other key's text, as the field itself takes it: a format character
    // (a joiner) whatever the modifiers, else nothing under Ctrl or
    // Ctrl+Shift, and then a printable character, one of private use, an
    // emoji or other character beyond the first plane, or in a text area a
    // tab. A one-line field leaves Tab to move the focus.
    const QString text = key->text();
    if (text.isEmpty())
        return {};
    const QChar first = text.front();
    if (first.category() == QChar::Other_Format)
        return text;
    if (key->modifiers() == Qt::ControlModifier || key->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier))
        return {};
    const bool pair = first.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate();
    if (first.isPrint() || first.category() == QChar::Other_PrivateUse || pair || (first == u'\t' && !oneLine()))
        return text;
    return {};
}

bool FieldPaste::oneLine() const
{
    return m_field->inherits("QQuickTextInput");
}

bool FieldPaste::editable() const
{
    return !m_field->property("readOnly").toBool();
}

int FieldPaste::positionAt(QPointF point) const
{
    // TextInput's own positionAt takes script arguments only; both answer this.
    QVariant position;
    QMetaObject::invokeMethod(m_field, "inputMethodQuery", Q_RETURN_ARG(QVariant, position),
        Q_ARG(Qt::InputMethodQuery, Qt::ImCursorPosition), Q_ARG(QVariant, QVariant(point)));
    return position.toInt();
}

void FieldPaste::replace(int start, int end, const QString& piece)
{
    if (m_field->inherits("QQuickTextEdit")) {
        // One edit block: the field's Undo takes the whole paste back.
        const auto* document = m_field->property("textDocument").value<QQuickTextDocument*>();
        if (!document || !document->textDocument())
            return;
        QTextCursor cursor(document->textDocument());
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.beginEditBlock();
        cursor.insertText(piece);
        cursor.endEditBlock();
    } else {
        // TextInput keeps a removal and the insertion after it as one step of its undo.
        if (end > start)
            QMetaObject::invokeMethod(m_field, "remove", Q_ARG(int, start), Q_ARG(int, end));
        QMetaObject::invokeMethod(m_field, "insert", Q_ARG(int, start), Q_ARG(QString, piece));
    }
    m_field->setProperty("cursorPosition", start + int(piece.size()));
    if (!m_field->hasActiveFocus())
        m_field->forceActiveFocus(Qt::MouseFocusReason);
}

#include "moc_FieldPaste.cpp"
