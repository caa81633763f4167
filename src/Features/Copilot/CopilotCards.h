#pragma once

// The cards under an assistant reply: what each card shows, decided here so
// that the QML only lays it out. The draft card and the generation card keep
// state of their own and are objects; the rest are pure functions.

#include "Shared/APIModels/Copilot.h"
#include "Shared/LatestReply.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

class GenerationStore;
struct Generation;

/// Pure functions of the reply cards (also a QML singleton).
class CopilotCardKit : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    /// The ratio chips of a draft card, in order.
    static const QStringList ratioOptions;

    using QObject::QObject;

    /// What one action's card shows: `card` is "draft", "simple", "works",
    /// "taskResult" or "generation", with the fields that card reads.
    [[nodiscard]] static QVariantMap describe(const CopilotAction& action);
    [[nodiscard]] static QVariantList describeAll(const QList<CopilotAction>& actions);

    /// A request to show media large: {id, kind ("image", "video" or
    /// "placeholder"), location, prompt, title, url, hasUrl}. The url is the
    /// resolved location (none for a placeholder).
    Q_INVOKABLE static QVariantMap preview(const QString& kind, const QString& location, const QString& prompt);

    /// A task's outcome as its card shows it: {badge, tone ("lime", "danger",
    /// "pending"), line, reason, pictures [{location, url, label}], columns,
    /// videoUrl, showVideo}. `errorReason` is a text or null.
    Q_INVOKABLE static QVariantMap taskResult(
        const QString& status, const QStringList& images, const QString& videoUrl, const QVariant& errorReason);

    /// Whether a card's inline player should exist: only while there is a
    /// video to play and the player's frame overlaps the visible part of the
    /// list (`top`/`height` and `viewTop`/`viewHeight` in one coordinate space).
    Q_INVOKABLE static bool wantsPlayer(bool showVideo, double top, double height, double viewTop, double viewHeight);

    /// The engine label of the generation card: the branded name of the first
    /// rule matching `model`, else "Sorvex引擎".
    [[nodiscard]] static QString engineLabel(const QString& model);
};

/// The draft card: the prompt a reply drafted, the ratio chips and its buttons.
/// The chosen ratio belongs to the card only; the message keeps its own.
class CopilotDraftCardState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString prompt READ prompt WRITE setPrompt NOTIFY changed)
    Q_PROPERTY(QString ratio READ ratio WRITE setRatio NOTIFY changed)
    Q_PROPERTY(QString note READ note WRITE setNote NOTIFY changed)
    /// The chip chosen on this card, or "" while none was.
    Q_PROPERTY(QString chosenRatio READ chosenRatio NOTIFY changed)
    Q_PROPERTY(QString effectiveRatio READ effectiveRatio NOTIFY changed)
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    /// [{ratio, marked, accessibleName}] in chip order.
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)

public:
    using QObject::QObject;

    [[nodiscard]] QString prompt() const { return m_prompt; }
    void setPrompt(const QString& prompt);
    [[nodiscard]] QString ratio() const { return m_ratio; }
    void setRatio(const QString& ratio);
    [[nodiscard]] QString note() const { return m_note; }
    void setNote(const QString& note);
    [[nodiscard]] QString chosenRatio() const { return m_chosenRatio.value_or(QString()); }
    /// The chosen chip once there is one, else the reply's ratio.
    [[nodiscard]] QString effectiveRatio() const { return m_chosenRatio.value_or(m_ratio); }
    [[nodiscard]] QString heading() const;
    [[nodiscard]] QVariantList chips() const;

    /// A chip: marks it and reports it, even when it was marked already.
    Q_INVOKABLE void chooseRatio(const QString& ratio);
    /// "立即生成" with the effective ratio.
    Q_INVOKABLE void generate();
    /// "去创作台调整": also with the effective ratio, so that the draft keeps
    /// the ratio the chip's toast announced.
    Q_INVOKABLE void adjust();
    /// "再润色一次".
    Q_INVOKABLE void repolish();

Q_SIGNALS:
    void changed();
    void ratioChosen(const QString& prompt, const QString& ratio);
    void generateRequested(const QString& prompt, const QString& ratio);
    void adjustRequested(const QString& prompt, const QString& ratio);
    void repolishRequested(const QString& prompt);

private:
    QString m_prompt;
    QString m_ratio;
    QString m_note;
    std::optional<QString> m_chosenRatio;
};

/// The card that follows one image job of the store from its submission to
/// its result. It polls nothing: the store's pollers move the job on. While
/// the job is missing from the store it refreshes the store once per task id;
/// a refresh overtaken by a new id, or outliving the card, applies nothing.
class CopilotGenerationCardState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("Core/State/GenerationStore.h")

    Q_PROPERTY(GenerationStore* genStore READ genStore WRITE setGenStore NOTIFY inputsChanged)
    Q_PROPERTY(bool demo READ demo WRITE setDemo NOTIFY inputsChanged)
    Q_PROPERTY(QString prompt READ prompt WRITE setPrompt NOTIFY inputsChanged)
    Q_PROPERTY(QString ratio READ ratio WRITE setRatio NOTIFY inputsChanged)
    Q_PROPERTY(QString model READ model WRITE setModel NOTIFY inputsChanged)
    /// The job's id, or null while the submission runs.
    Q_PROPERTY(QVariant taskId READ taskIdValue WRITE setTaskIdValue NOTIFY inputsChanged)
    /// Set once the card is on screen: only then does it refresh the store.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY inputsChanged)

    /// "submitting", "syncing", "running", "demoDone" or "done".
    Q_PROPERTY(QString stage READ stage NOTIFY stateChanged)
    Q_PROPERTY(QString badge READ badge NOTIFY stateChanged)
    Q_PROPERTY(QString headline READ headline NOTIFY stateChanged)
    Q_PROPERTY(QString details READ details NOTIFY stateChanged)
    /// The job's status, pictures, error (text or null), prompt and width
    /// over height, for the result cards.
    Q_PROPERTY(QString jobStatus READ jobStatus NOTIFY stateChanged)
    Q_PROPERTY(QStringList jobImages READ jobImages NOTIFY stateChanged)
    Q_PROPERTY(QVariant jobError READ jobError NOTIFY stateChanged)
    Q_PROPERTY(QString jobPrompt READ jobPrompt NOTIFY stateChanged)
    Q_PROPERTY(double jobAspectRatio READ jobAspectRatio NOTIFY stateChanged)

public:
    explicit CopilotGenerationCardState(QObject* parent = nullptr);
    ~CopilotGenerationCardState() override;

    [[nodiscard]] GenerationStore* genStore() const;
    void setGenStore(GenerationStore* store);
    [[nodiscard]] bool demo() const { return m_demo; }
    void setDemo(bool demo);
    [[nodiscard]] QString prompt() const { return m_prompt; }
    void setPrompt(const QString& prompt);
    [[nodiscard]] QString ratio() const { return m_ratio; }
    void setRatio(const QString& ratio);
    [[nodiscard]] QString model() const { return m_model; }
    void setModel(const QString& model);
    [[nodiscard]] const std::optional<QString>& taskId() const { return m_taskId; }
    void setTaskId(const std::optional<QString>& taskId);
    [[nodiscard]] QVariant taskIdValue() const;
    void setTaskIdValue(const QVariant& taskId);
    [[nodiscard]] bool active() const { return m_active; }
    void setActive(bool active);

    [[nodiscard]] QString stage() const;
    [[nodiscard]] QString badge() const;
    [[nodiscard]] QString headline() const;
    [[nodiscard]] QString details() const;
    [[nodiscard]] QString jobStatus() const;
    [[nodiscard]] QStringList jobImages() const;
    [[nodiscard]] QVariant jobError() const;
    [[nodiscard]] QString jobPrompt() const;
    [[nodiscard]] double jobAspectRatio() const;

Q_SIGNALS:
    void inputsChanged();
    void stateChanged();

private:
    [[nodiscard]] std::optional<Generation> job() const;
    void connectStore();
    void refreshIfMissing();
    static QCoro::Task<> runRefresh(QPointer<CopilotGenerationCardState> self, QPointer<GenerationStore> store,
        bool demo, LatestReply::Ticket mine);

    QPointer<GenerationStore> m_genStore;
    QList<QMetaObject::Connection> m_storeConnections;
    bool m_demo = false;
    QString m_prompt;
    QString m_ratio;
    QString m_model;
    std::optional<QString> m_taskId;
    bool m_active = false;
    /// The task id the store was last refreshed for.
    std::optional<QString> m_refreshedFor;
    /// Renewed by a new id and when the card goes inactive: an older refresh
    /// applies nothing (nor one that ends after the card).
    LatestReply m_refreshes;
};
