/*
 * Keeps an editor and its draft in step both ways, with m_following marking changes that come from
 * the draft so that they are not written back to it or reported as edits.
 */
#include "Core/Design/DraftEditorText.h"

#include <QScopedValueRollback>

const QString DraftEditorText::submittedWithTheRest = QStringLiteral("生成时一并提交");

DraftEditorText::DraftEditorText(const FieldRule& pasteRule, const QString& unshownUse, QObject* parent)
    : EditorText(unshownUse, parent)
{
    setPasteRule(pasteRule);
    connect(this, &EditorText::inputChanged, this, [this] {
        if (!m_write || m_following)
            return;
        m_write(input());
        Q_EMIT edited();
    });
}

void DraftEditorText::restart()
{
    // The rollback restores the previous flag on every way out.
    const QScopedValueRollback following(m_following, true);
    resetInput(m_read ? m_read() : QString());
}

void DraftEditorText::followDraft()
{
    const QScopedValueRollback following(m_following, true);
    const QString text = m_read ? m_read() : QString();
    if (!m_restartOnDraftChanges)
        setInput(text);
    else if (text != input())
        resetInput(text);
}

#include "moc_DraftEditorText.cpp"
