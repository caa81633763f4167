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
    // their start and at their end (never half of a surrogate pair).
    const QStringView before(input());
    const QStringView after(text);
    const qsizetype most = std::min(before.size(), after.size());
    qsizetype start = 0;
    while (start < most && before[start] == after[start])
        ++start;
    if (start > 0 && start < after.size() && after[start].isLowSurrogate())
        --start;
    qsizetype tail = 0;
    while (tail < most - start && before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    if (tail > 0 && after[after.size() - tail].isLowSurrogate())
        --tail;
    const FieldRule::Decision decision
        = m_pasteRule.decide(before, start, before.size() - tail, after.sliced(start, after.size() - tail - start));
    if (decision.outcome == FieldRule::Outcome::Field)
        return false;
    ToastCenter::shared().show(decision.words, true);
    return true;
}

#include "moc_DraftEditorText.cpp"
