#pragma once

#include "Core/Design/EditorText.h"
#include "Core/Design/FieldRule.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

/// A draft's text (a prompt) edited in an editor that holds only as much of
/// its end as it draws quickly (see EditorText): the draft holds the whole
/// text, the one that is submitted, counted against its limit and kept, and
/// follows every edit; a change the draft makes itself (a work replicated, a
/// polish applied, the prompt cleared) is shown here. A paste is judged by
/// the field's rule over the whole text, the part not shown included.
class DraftEditorText : public EditorText
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the controller of a draft's editor")
    /// Refuses pastes (it must not cut them: a paste is taken whole or not at all).
    Q_PROPERTY(FieldRule pasteRule READ pasteRule WRITE setPasteRule NOTIFY pasteRuleChanged)

public:
    /// What becomes of a prompt's part not shown, in the note under the editor.
    static const QString submittedWithTheRest;

    /// The note says what becomes of the part not shown: `unshownUse`.
    DraftEditorText(const FieldRule& pasteRule, const QString& unshownUse, QObject* parent);

    [[nodiscard]] FieldRule pasteRule() const { return m_pasteRule; }
    void setPasteRule(const FieldRule& rule);

    /// Follows `draft`'s text, read by `read`, written by `write`, both ways;
    /// a null draft is followed by no text.
    template<class Draft>
    void follow(
        Draft* draft, QString (Draft::*read)() const, void (Draft::*write)(const QString&), void (Draft::*changed)())
    {
        disconnect(m_fromDraft);
        m_read = {};
        m_write = {};
        if (draft) {
            const QPointer<Draft> held(draft);
            m_read = [held, read] { return held ? (held.data()->*read)() : QString(); };
            m_write = [held, write](const QString& text) {
                if (held)
                    (held.data()->*write)(text);
            };
            m_fromDraft = connect(draft, changed, this, &DraftEditorText::followDraft);
        }
        // The draft's text as it stands is where editing starts: undo goes no further back.
        resetInput(m_read ? m_read() : QString());
    }

    /// Whether the rule refuses a paste that makes the whole text `text`
    /// (the user is told why).
    [[nodiscard]] bool refusesPaste(const QString& text) const;

Q_SIGNALS:
    void pasteRuleChanged();

private:
    void followDraft();

    FieldRule m_pasteRule;
    std::function<QString()> m_read;
    std::function<void(const QString&)> m_write;
    QMetaObject::Connection m_fromDraft;
};
