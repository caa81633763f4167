/*
 * Holds the shot form's scene, dialogue and length until save() hands them to the `saved` signal.
 * setup() writes the fields directly; later edits, from QML or from the two editor texts, go
 * through the setters, which cut or clamp and then emit the shared formChanged.
 */
#include "Features/Drama/DramaShotEditController.h"

#include "Shared/APIModels/ModelSupport.h"

#include <algorithm>

DramaShotEditController::DramaShotEditController(QObject* parent)
    : QObject(parent)
    , m_sceneText(new DraftEditorText(sceneRule(), QStringLiteral("保存时一并提交"), this))
    , m_dialogueText(new DraftEditorText(dialogueRule(), QStringLiteral("保存时一并提交"), this))
{
    m_sceneText->follow(this, &DramaShotEditController::sceneDesc, &DramaShotEditController::setSceneDesc,
        &DramaShotEditController::formChanged);
    m_dialogueText->follow(this, &DramaShotEditController::dialogue, &DramaShotEditController::setDialogue,
        &DramaShotEditController::formChanged);
}

void DramaShotEditController::setup(const QVariant& existing, qint64 episodeSec)
{
    // A variant of another type, null included, starts the form for a new shot.
    setup(existing.metaType() == QMetaType::fromType<DramaShot>() ? std::optional(existing.value<DramaShot>())
                                                                  : std::nullopt,
        episodeSec);
}

void DramaShotEditController::setup(const std::optional<DramaShot>& existing, qint64 episodeSec)
{
    m_existing = existing;
    m_episodeSec = episodeSec;
    // Taken whole: a longer scene is cut at its first edit only.
    m_sceneDesc = existing ? existing->sceneDesc : QString();
    m_dialogue = existing ? existing->dialogue.value_or(QString()) : QString();
    // Not clamped here: a shot of 20 s keeps its 20 until setDurationSec() is called.
    m_durationSec = existing ? existing->durationSec : episodeSec;
    Q_EMIT formChanged();
    // Restarted only once the fields hold the new texts, since editing starts from those.
    m_sceneText->restart();
    m_dialogueText->restart();
}

QString DramaShotEditController::title() const
{
    return m_existing ? QStringLiteral("编辑镜 %1").arg(m_existing->order) : QStringLiteral("新建分镜");
}

QString DramaShotEditController::saveTitle() const
{
    return m_existing ? QStringLiteral("保存") : QStringLiteral("添加分镜");
}

QString DramaShotEditController::stepperLabel() const
{
    return QStringLiteral("本镜时长 %1s（项目默认 %2s）").arg(m_durationSec).arg(m_episodeSec);
}

void DramaShotEditController::setSceneDesc(const QString& text)
{
    const QString cut = ModelSupport::leftGraphemes(text, sceneLimit);
    // A text that had to be cut is signalled even if the result is what is held already. With 1000
    // characters held and one more typed, the value stays the same, but the editor must hear of it
    // to drop the extra one.
    if (m_sceneDesc == cut && cut == text)
        return;
    m_sceneDesc = cut;
    Q_EMIT formChanged();
}

void DramaShotEditController::setDialogue(const QString& text)
{
    const QString cut = ModelSupport::leftGraphemes(text, dialogueLimit);
    if (m_dialogue == cut && cut == text)
        return;
    m_dialogue = cut;
    Q_EMIT formChanged();
}

void DramaShotEditController::setDurationSec(qint64 seconds)
{
    // 0 becomes 1 and 99 becomes 15. At 15 a further step up changes nothing and emits nothing.
    const qint64 next = std::clamp(seconds, minSeconds, maxSeconds);
    if (m_durationSec == next)
        return;
    m_durationSec = next;
    Q_EMIT formChanged();
}

void DramaShotEditController::save()
{
    if (!canSave())
        return;
    Q_EMIT saved(m_sceneDesc.trimmed(), m_dialogue.trimmed(), m_durationSec);
}

#include "moc_DramaShotEditController.cpp"
