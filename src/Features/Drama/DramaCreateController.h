#pragma once

#include "Core/Design/EditorText.h"
#include "Core/Design/FieldRule.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class AppState;
class DramaStore;

/// The new-drama sheet without its pixels: the two ways to start (a story
/// the service breaks into shots, or a title for an empty project), the
/// shared style, length and voice choices, the credit estimate, validation,
/// and the creation with its stage rows.
///
/// The sheet closes (`finished`) when the creation call itself reports a new
/// project, so the home page taking the new id meanwhile cannot keep it open;
/// a failed creation leaves it open with every input as it was.
class DramaCreateController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(AppState* appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(DramaStore* store READ store WRITE setStore NOTIFY storeChanged)
    /// "ai" or "manual".
    Q_PROPERTY(QString mode READ mode WRITE setMode NOTIFY formChanged)
    /// At most `titleLimit` user-perceived characters: a longer text is cut at once.
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY formChanged)
    /// How the title field takes a paste: cut as the title is.
    Q_PROPERTY(FieldRule titleRule READ titleRule CONSTANT)
    /// The whole story, of which the story editor may hold only the end (`story`).
    Q_PROPERTY(QString synopsis READ synopsis WRITE setSynopsis NOTIFY formChanged)
    /// The story editor's text: no limit, a long story kept here whole.
    Q_PROPERTY(EditorText* story READ story CONSTANT)
    Q_PROPERTY(QString style READ style WRITE setStyle NOTIFY formChanged)
    Q_PROPERTY(qint64 episodeSec READ episodeSec NOTIFY formChanged)
    Q_PROPERTY(QString voicePreset READ voicePreset NOTIFY formChanged)
    /// Validation message above the submit button; empty for none.
    Q_PROPERTY(QString localError READ localError NOTIFY formChanged)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY formChanged)
    Q_PROPERTY(bool creating READ creating NOTIFY formChanged)
    Q_PROPERTY(QString submitTitle READ submitTitle NOTIFY formChanged)
    Q_PROPERTY(QStringList secondsItems READ secondsItems CONSTANT)
    Q_PROPERTY(QString secondsLabel READ secondsLabel NOTIFY formChanged)
    Q_PROPERTY(QStringList voiceLabels READ voiceLabels CONSTANT)
    Q_PROPERTY(QString voiceLabel READ voiceLabel NOTIFY formChanged)
    /// The estimate line in three pieces: plain lead, the stressed figure, plain tail.
    Q_PROPERTY(QString estimateLead READ estimateLead NOTIFY formChanged)
    Q_PROPERTY(QString estimateFigure READ estimateFigure NOTIFY formChanged)
    Q_PROPERTY(QString estimateTail READ estimateTail NOTIFY formChanged)
    Q_PROPERTY(QString estimateText READ estimateText NOTIFY formChanged)
    Q_PROPERTY(QString estimateAccessibility READ estimateAccessibility NOTIFY formChanged)
    /// "余额 N", or empty while no credits record is known.
    Q_PROPERTY(QString balanceText READ balanceText NOTIFY formChanged)
    /// The three stage rows (their texts without "…") and the active one.
    Q_PROPERTY(QStringList stageRows READ stageRows CONSTANT)
    Q_PROPERTY(int activeStage READ activeStage NOTIFY formChanged)

public:
    static constexpr qsizetype titleLimit = 60;

    explicit DramaCreateController(QObject* parent = nullptr);
    ~DramaCreateController() override;

    [[nodiscard]] AppState* appState() const { return m_appState; }
    void setAppState(AppState* appState);
    [[nodiscard]] DramaStore* store() const { return m_store; }
    void setStore(DramaStore* store);

    [[nodiscard]] QString mode() const { return m_mode; }
    void setMode(const QString& mode);
    [[nodiscard]] QString title() const { return m_title; }
    [[nodiscard]] static FieldRule titleRule() { return FieldRule::cutAt(int(titleLimit)); }
    void setTitle(const QString& title);
    [[nodiscard]] QString synopsis() const { return m_story->input(); }
    void setSynopsis(const QString& synopsis);
    [[nodiscard]] EditorText* story() const { return m_story; }
    [[nodiscard]] QString style() const { return m_style; }
    void setStyle(const QString& style);
    [[nodiscard]] qint64 episodeSec() const { return m_episodeSec; }
    [[nodiscard]] QString voicePreset() const { return m_voicePreset; }
    void setVoicePreset(const QString& id);
    [[nodiscard]] QString localError() const { return m_localError; }
    [[nodiscard]] bool canSubmit() const;
    [[nodiscard]] bool creating() const;
    [[nodiscard]] QString submitTitle() const;
    [[nodiscard]] static QStringList secondsItems();
    [[nodiscard]] QString secondsLabel() const;
    [[nodiscard]] static QStringList voiceLabels();
    [[nodiscard]] QString voiceLabel() const;
    [[nodiscard]] qint64 frameRate() const;
    [[nodiscard]] qint64 videoRatePerSec() const;
    /// Frame plus video of one shot at the chosen length (saturating).
    [[nodiscard]] qint64 perShotCost() const;
    [[nodiscard]] QString estimateLead() const;
    [[nodiscard]] QString estimateFigure() const;
    [[nodiscard]] QString estimateTail() const;
    [[nodiscard]] QString estimateText() const { return estimateLead() + estimateFigure() + estimateTail(); }
    [[nodiscard]] QString estimateAccessibility() const;
    [[nodiscard]] QString balanceText() const;
    [[nodiscard]] static QStringList stageRows();
    [[nodiscard]] int activeStage() const;

    /// The process's arguments unless a test gives others; read by `start`.
    void setLaunchArguments(const QStringList& arguments) { m_arguments = arguments; }

    /// The sheet is shown: the story given at launch, if any, and the price list.
    Q_INVOKABLE void start();
    /// A seconds chip ("10s / 镜"); an unreadable label gives 5.
    Q_INVOKABLE void pickSeconds(const QString& label);
    /// A voice chip by its label; an unknown label gives the narrator.
    Q_INVOKABLE void pickVoice(const QString& label);
    /// Validates and starts the creation. A second click while one is being
    /// started or runs starts nothing.
    Q_INVOKABLE void submit();

Q_SIGNALS:
    void appStateChanged();
    void storeChanged();
    void formChanged();
    /// The creation made a project: the sheet closes.
    void finished();

private:
    [[nodiscard]] bool aiMode() const { return m_mode != QLatin1String("manual"); }
    void setLocalError(const QString& text);
    void setSubmitting(bool on);

    QPointer<AppState> m_appState;
    QPointer<DramaStore> m_store;
    QString m_mode = QStringLiteral("ai");
    QString m_title;
    EditorText* m_story;
    QString m_style;
    qint64 m_episodeSec = 5;
    QString m_voicePreset;
    QString m_localError;
    bool m_submitting = false;
    QStringList m_arguments;
};
