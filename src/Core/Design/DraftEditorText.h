#pragma once

#include "Core/Design/EditorText.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

/// A draft's text (a prompt, a form's field) edited in an editor that holds
/// only as much of its end as it draws quickly (see EditorText): the draft
/// holds the whole text, the one that is submitted, counted against its limit
/// and kept, and follows every edit; a change the draft makes itself (a work
/// replicated, a polish applied, the prompt cleared, a text cut to its limit)
/// is shown here, undoably. A paste is judged by the field's rule over the
/// whole text, the part not shown included.
class DraftEditorText : public EditorText
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the controller of a draft's editor")

public:
    /// What becomes of a prompt's part not shown, in the note under the editor.
    static const QString submittedWithTheRest;

    /// The note says what becomes of the part not shown: `unshownUse`.
    DraftEditorText(const FieldRule& pasteRule, const QString& unshownUse, QObject* parent);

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
        restart();
    }

    /// The draft's text as it stands is where editing starts: undo goes no
    /// further back (a form filled from what it edits, say).
    void restart();
    /// Every change the draft makes itself is where editing starts, as
    /// `restart`: the draft is a form filled from what it edits (a saved
    /// setting loaded, the form emptied once saved), not an edit to undo.
    void restartOnDraftChanges() { m_restartOnDraftChanges = true; }

Q_SIGNALS:
    /// The text changed here (the user's edit, a paste, undo), and the draft
    /// was told: not a change that came from the draft.
    void edited();

private:
    void followDraft();

    std::function<QString()> m_read;
    std::function<void(const QString&)> m_write;
    QMetaObject::Connection m_fromDraft;
    /// The draft's change is being shown.
    bool m_following = false;
    bool m_restartOnDraftChanges = false;
};
