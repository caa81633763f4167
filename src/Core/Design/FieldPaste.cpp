#include "Core/Design/FieldPaste.h"

#include "Core/Design/ToastCenter.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QTextCursor>
#include <QTextDocument>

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

void FieldPaste::setPolicy(const QJSValue& policy)
{
    m_policy = policy;
    Q_EMIT policyChanged();
}

void FieldPaste::useReader(Reader reader)
{
    standInReader() = std::move(reader);
}

bool FieldPaste::paste(int start, int end, bool primarySelection)
{
    if (m_policy.isCallable()) {
        const QJSValue taken = m_policy.call({ start, end, primarySelection });
        return !taken.isError() && taken.toBool();
    }
    if (!m_field || m_rule.line() <= 0)
        return false;
    // Read once and dropped on return: a refused paste leaves nothing behind.
    const QString pasted = pastedText(primarySelection ? QClipboard::Selection : QClipboard::Clipboard);
    if (pasted.isEmpty())
        return false;
    const QString text = m_field->property("text").toString();
    const int length = int(text.size());
    const int from = std::clamp(std::min(start, end), 0, length);
    const int to = std::clamp(std::max(start, end), from, length);
    const FieldRule::Decision decision = m_rule.decide(text, from, to, pasted);
    switch (decision.outcome) {
    case FieldRule::Outcome::Field:
        return false;
    case FieldRule::Outcome::Refused:
        ToastCenter::shared().show(m_rule.overLimitText(), true);
        return true;
    case FieldRule::Outcome::Nothing:
        return true;
    case FieldRule::Outcome::Cut:
        replace(from, to, decision.piece);
        return true;
    }
    return false;
}

bool FieldPaste::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_field)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        if (!static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste) || !editable())
            return false;
        if (!paste(m_field->property("selectionStart").toInt(), m_field->property("selectionEnd").toInt(), false))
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
