#pragma once

#include "Core/Design/DraftEditorText.h"
#include "Shared/APIModels/Drama.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

/// The shot editor without its pixels: a new shot (scene and dialogue) or an
/// existing one (also its length, 1 to 15 s). The scene is cut to 1000 and
/// the dialogue to 300 user-perceived characters as they change; a shot that
/// comes with a longer scene keeps it until its first edit. Their editors
/// hold them through an editor text each, which keeps a long one whole while
/// its editor shows only as much as it draws quickly; editing starts at the
/// texts the form was set up with.
class DramaShotEditController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString title READ title NOTIFY formChanged)
    Q_PROPERTY(QString saveTitle READ saveTitle NOTIFY formChanged)
    Q_PROPERTY(bool showStepper READ showStepper NOTIFY formChanged)
    Q_PROPERTY(QString stepperLabel READ stepperLabel NOTIFY formChanged)
    Q_PROPERTY(QString sceneDesc READ sceneDesc WRITE setSceneDesc NOTIFY formChanged)
    Q_PROPERTY(QString dialogue READ dialogue WRITE setDialogue NOTIFY formChanged)
    /// How the two fields take a paste: cut as their texts are.
    Q_PROPERTY(FieldRule sceneRule READ sceneRule CONSTANT)
    Q_PROPERTY(FieldRule dialogueRule READ dialogueRule CONSTANT)
    /// The two editors' texts: `sceneDesc` and `dialogue`, both ways.
    Q_PROPERTY(DraftEditorText* sceneText READ sceneText CONSTANT)
    Q_PROPERTY(DraftEditorText* dialogueText READ dialogueText CONSTANT)
    Q_PROPERTY(qint64 durationSec READ durationSec WRITE setDurationSec NOTIFY formChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY formChanged)

public:
    static constexpr qsizetype sceneLimit = 1000;
    static constexpr qsizetype dialogueLimit = 300;
    static constexpr qint64 minSeconds = 1;
    static constexpr qint64 maxSeconds = 15;

    explicit DramaShotEditController(QObject* parent = nullptr);

    /// Starts the form for `existing` (a DramaShot, or null for a new shot)
    /// with the project's default length.
    Q_INVOKABLE void setup(const QVariant& existing, qint64 episodeSec);
    void setup(const std::optional<DramaShot>& existing, qint64 episodeSec);

    [[nodiscard]] QString title() const;
    [[nodiscard]] QString saveTitle() const;
    [[nodiscard]] bool showStepper() const { return m_existing.has_value(); }
    [[nodiscard]] QString stepperLabel() const;
    [[nodiscard]] QString sceneDesc() const { return m_sceneDesc; }
    void setSceneDesc(const QString& text);
    [[nodiscard]] QString dialogue() const { return m_dialogue; }
    [[nodiscard]] static FieldRule sceneRule() { return FieldRule::cutAt(int(sceneLimit)); }
    [[nodiscard]] static FieldRule dialogueRule() { return FieldRule::cutAt(int(dialogueLimit)); }
    void setDialogue(const QString& text);
    [[nodiscard]] DraftEditorText* sceneText() const { return m_sceneText; }
    [[nodiscard]] DraftEditorText* dialogueText() const { return m_dialogueText; }
    [[nodiscard]] qint64 durationSec() const { return m_durationSec; }
    void setDurationSec(qint64 seconds);
    [[nodiscard]] bool canSave() const { return !m_sceneDesc.trimmed().isEmpty(); }

    /// The save button: hands the trimmed texts and the length to `saved`.
    Q_INVOKABLE void save();

Q_SIGNALS:
    void formChanged();
    void saved(const QString& sceneDesc, const QString& dialogue, qint64 durationSec);

private:
    std::optional<DramaShot> m_existing;
    qint64 m_episodeSec = 6;
    QString m_sceneDesc;
    QString m_dialogue;
    qint64 m_durationSec = 6;
    DraftEditorText* m_sceneText;
    DraftEditorText* m_dialogueText;
};
