#include "Core/Design/DraftEditorText.h"

#include "Core/Design/ToastCenter.h"

#include <algorithm>

const QString DraftEditorText::submittedWithTheRest = QStringLiteral("生成时一并提交");

DraftEditorText::DraftEditorText(const FieldRule& pasteRule, const QString& unshownUse, QObject* parent)
    : EditorText(unshownUse, parent)
    , m_pasteRule(pasteRule)
{
    refusePastes([this](const QString& text) { return refusesPaste(text); });
    connect(this, &EditorText::inputChanged, this, [this] {
        if (m_write)
            m_write(input());
    });
}

void DraftEditorText::setPasteRule(const FieldRule& rule)
{
    if (m_pasteRule == rule)
        return;
    m_pasteRule = rule;
    Q_EMIT pasteRuleChanged();
}

void DraftEditorText::followDraft()
{
    setInput(m_read ? m_read() : QString());
}

bool DraftEditorText::refusesPaste(const QString& text) const
{
    // The paste is what stands between the part the two texts share at
    // their start and at their end.
    const QString before = input();
    const Change paste = changeBetween(before, text);
    const FieldRule::Decision decision = m_pasteRule.decide(before, paste.start, before.size() - paste.tail,
        QStringView(text).sliced(paste.start, text.size() - paste.tail - paste.start));
    if (decision.outcome == FieldRule::Outcome::Field)
        return false;
    ToastCenter::shared().show(decision.words, true);
    return true;
}

#include "moc_DraftEditorText.cpp"
