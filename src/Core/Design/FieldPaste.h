#pragma once

#include "Core/Design/FieldRule.h"

#include <QClipboard>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QQuickItem;

/// Pastes into a text field (a TextInput or TextEdit, or a control made of
/// one) by its rule, one line in QML: `FieldPaste.rule: form.titleRule`. The
/// key sequence of a paste (Ctrl+V, Shift+Insert) and a middle click (the
/// primary selection) are caught before the field sees them and the text is
/// read here, so that a long one is never laid out whole: a paste the rule
/// lets through is the field's own (its undo as usual), a cut one is put in
/// place of the selection as one step of the field's undo, and a refused one
/// leaves the field as it was and tells why in a toast.
///
/// An owner with a paste of its own sets `policy` instead: a function of
/// (selectionStart, selectionEnd, primarySelection) that answers true when it
/// took the paste; one it did not take is the field's.
class FieldPaste : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("FieldPaste is set on a text field")
    QML_ATTACHED(FieldPaste)
    Q_PROPERTY(FieldRule rule READ rule WRITE setRule NOTIFY ruleChanged)
    Q_PROPERTY(QJSValue policy READ policy WRITE setPolicy NOTIFY policyChanged)

public:
    /// Reads the text of the clipboard or the primary selection.
    using Reader = std::function<QString(QClipboard::Mode)>;

    explicit FieldPaste(QObject* field);
    static FieldPaste* qmlAttachedProperties(QObject* field);

    [[nodiscard]] FieldRule rule() const { return m_rule; }
    void setRule(const FieldRule& rule);
    [[nodiscard]] QJSValue policy() const { return m_policy; }
    void setPolicy(const QJSValue& policy);

    /// A paste over the field's characters from `start` to `end` (either
    /// order), of the primary selection when asked: true when it was taken
    /// here (cut, refused, or the policy's), false when the field should paste.
    bool paste(int start, int end, bool primarySelection);

    /// Where pastes are read from; null for the system's clipboard. Platforms
    /// without a primary selection (and the tests' offscreen one) need a
    /// stand-in to show a middle click's paste.
    static void useReader(Reader reader);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    void ruleChanged();
    void policyChanged();

private:
    [[nodiscard]] bool editable() const;
    [[nodiscard]] int positionAt(QPointF point) const;
    void replace(int start, int end, const QString& piece);

    QPointer<QQuickItem> m_field;
    FieldRule m_rule;
    QJSValue m_policy;
    // The release of a middle click whose press was taken here is not the field's.
    bool m_middleTaken = false;
};
