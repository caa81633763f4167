#pragma once

#include "Features/Create/ReferenceIntake.h"
#include "Features/Video/VideoPageRules.h"
#include "Shared/APIModels/Jobs.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>
#include <variant>

class AppState;
class PromptOptimizeFlow;
class QMimeData;
class VideoDraft;
class VideoStore;

/// The video page: the one object its QML gets. It holds which job is on the
/// stage (the film strip's selection and the rule that moves it when a job
/// finishes), the console (submit, polish, the error line), the parameter
/// panels, the first frame by every road (file panel, drop, paste), and which
/// sheet or alert is open. Everything that needs no pixels is decided here.
class VideoPageController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppState* appState READ appState WRITE setAppState NOTIFY dependenciesChanged)
    Q_PROPERTY(VideoDraft* draft READ draft WRITE setDraft NOTIFY dependenciesChanged)
    /// The job store (a list model, which QML hands over as a plain object).
    Q_PROPERTY(QObject* store READ storeObject WRITE setStoreObject NOTIFY dependenciesChanged)

    // Stage
    Q_PROPERTY(QVariant selectedTaskID READ selectedTaskIDValue NOTIFY selectionChanged)
    /// The job on the stage (a videoTask), null for an empty list.
    Q_PROPERTY(QVariant currentTask READ currentTaskValue NOTIFY currentTaskChanged)
    /// "empty", "active", "playable", "developed" or "failed".
    Q_PROPERTY(QString stageState READ stageState NOTIFY currentTaskChanged)
    Q_PROPERTY(bool showActionBar READ showActionBar NOTIFY currentTaskChanged)
    Q_PROPERTY(QUrl currentVideoUrl READ currentVideoUrl NOTIFY currentTaskChanged)
    Q_PROPERTY(QVariant detailTask READ detailTaskValue WRITE setDetailTaskValue NOTIFY detailTaskChanged)

    // Console
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    Q_PROPERTY(bool promptEmpty READ promptEmpty NOTIFY consoleChanged)
    Q_PROPERTY(QString modeTitle READ modeTitle NOTIFY consoleChanged)
    Q_PROPERTY(QString engineTitle READ engineTitle NOTIFY consoleChanged)
    Q_PROPERTY(QString paramsTitle READ paramsTitle NOTIFY consoleChanged)
    Q_PROPERTY(QString generateTitle READ generateTitle NOTIFY consoleChanged)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY consoleChanged)
    Q_PROPERTY(bool submitting READ submitting NOTIFY consoleChanged)
    Q_PROPERTY(bool optimizeLoading READ optimizeLoading NOTIFY optimizeChanged)
    /// The polish result on show in the polish sheet; null when none.
    Q_PROPERTY(PromptOptimizeFlow* optimizeFlow READ optimizeFlow NOTIFY optimizeChanged)
    Q_PROPERTY(QVariant insufficientCreditsText READ insufficientCreditsValue WRITE setInsufficientCreditsValue NOTIFY
            insufficientCreditsChanged)

    // Panels
    /// "mode", "model", "params" or "" (no panel).
    Q_PROPERTY(QString activePanel READ activePanel WRITE setActivePanel NOTIFY activePanelChanged)
    Q_PROPERTY(QString panelTitle READ panelTitle NOTIFY activePanelChanged)
    Q_PROPERTY(QVariantList engines READ engines NOTIFY consoleChanged)
    Q_PROPERTY(QVariantList durations READ durations NOTIFY consoleChanged)
    Q_PROPERTY(QVariantList resolutions READ resolutions NOTIFY consoleChanged)
    Q_PROPERTY(QString ratioLabel READ ratioLabel NOTIFY consoleChanged)
    Q_PROPERTY(bool ratiosEnabled READ ratiosEnabled NOTIFY consoleChanged)
    Q_PROPERTY(bool framesProcessing READ framesProcessing NOTIFY framesProcessingChanged)

public:
    explicit VideoPageController(QObject* parent = nullptr);
    ~VideoPageController() override;

    [[nodiscard]] AppState* appState() const;
    void setAppState(AppState* appState);
    [[nodiscard]] VideoDraft* draft() const;
    void setDraft(VideoDraft* draft);
    [[nodiscard]] VideoStore* store() const;
    void setStore(VideoStore* store);
    [[nodiscard]] QObject* storeObject() const;
    void setStoreObject(QObject* store);

    // Layout
    Q_INVOKABLE [[nodiscard]] static bool isWide(double width) { return VideoPage::isWide(width); }
    Q_INVOKABLE [[nodiscard]] static double consoleColumnWidth(double width)
    {
        return VideoPage::consoleColumnWidth(width);
    }
    /// The stage in an area of `width` × `height`, shaped like the current job.
    Q_INVOKABLE [[nodiscard]] QSizeF stageSize(double width, double height) const;

    // Stage and selection
    [[nodiscard]] const std::optional<QString>& selectedTaskID() const { return m_selected; }
    [[nodiscard]] QVariant selectedTaskIDValue() const;
    [[nodiscard]] std::optional<VideoTask> currentTask() const;
    [[nodiscard]] QVariant currentTaskValue() const;
    [[nodiscard]] QString stageState() const;
    [[nodiscard]] bool showActionBar() const;
    [[nodiscard]] QUrl currentVideoUrl() const;
    [[nodiscard]] const std::optional<VideoTask>& detailTask() const { return m_detailTask; }
    [[nodiscard]] QVariant detailTaskValue() const;
    void setDetailTaskValue(const QVariant& value);
    Q_INVOKABLE void closeDetail() { setDetailTaskValue({}); }
    /// A tap on a strip tile: selects the job; a finished one opens its detail sheet.
    Q_INVOKABLE void tileTapped(const QString& id);
    Q_INVOKABLE void resetSessionStage();
    void select(const std::optional<QString>& id);

    /// First display: refresh the list, then select its first job when nothing is selected.
    QCoro::Task<> start();
    Q_INVOKABLE void startPage();

    // Console
    [[nodiscard]] QString errorText() const { return m_errorText; }
    [[nodiscard]] bool promptEmpty() const;
    [[nodiscard]] QString modeTitle() const;
    [[nodiscard]] QString engineTitle() const;
    [[nodiscard]] QString paramsTitle() const;
    [[nodiscard]] QString generateTitle() const;
    [[nodiscard]] bool canSubmit() const;
    [[nodiscard]] bool submitting() const;
    [[nodiscard]] bool optimizeLoading() const { return m_optimizeLoading; }
    [[nodiscard]] PromptOptimizeFlow* optimizeFlow() const { return m_optimizeFlow; }
    [[nodiscard]] const std::optional<QString>& insufficientCreditsText() const { return m_insufficientCreditsText; }
    [[nodiscard]] QVariant insufficientCreditsValue() const;
    void setInsufficientCreditsValue(const QVariant& text);

    QCoro::Task<> submit();
    Q_INVOKABLE void startSubmit();
    /// Ctrl+Return: submits only while the draft can be submitted.
    Q_INVOKABLE void commandReturn();
    QCoro::Task<> runOptimize();
    Q_INVOKABLE void startOptimize();
    Q_INVOKABLE void replaceWithPolished(const QString& text);
    Q_INVOKABLE void appendPolished(const QString& text);
    Q_INVOKABLE void closePolish();
    /// Shows a finished polish result in the sheet (the polish call's success; tests).
    void showPolishResult(const QVariant& result);
    /// "去充值": the recharge sheet.
    Q_INVOKABLE void goRecharge();
    Q_INVOKABLE void dismissInsufficientCredits();

    // Panels
    [[nodiscard]] QString activePanel() const { return m_activePanel; }
    void setActivePanel(const QString& panel);
    [[nodiscard]] QString panelTitle() const { return VideoPage::panelTitle(m_activePanel); }
    [[nodiscard]] QVariantList engines() const;
    [[nodiscard]] QVariantList durations() const;
    [[nodiscard]] QVariantList resolutions() const;
    [[nodiscard]] QString ratioLabel() const;
    [[nodiscard]] bool ratiosEnabled() const;
    Q_INVOKABLE void chooseMode(const QString& mode);
    Q_INVOKABLE void chooseEngine(const QString& id);
    /// A duration chip: the duration, and a resolution the engine allows with it.
    Q_INVOKABLE void chooseDuration(qint64 seconds);
    Q_INVOKABLE void chooseRatio(const QString& ratio);
    Q_INVOKABLE void chooseResolution(const QString& id);

    // First frame
    [[nodiscard]] bool framesProcessing() const { return m_framesPending > 0; }
    /// Prepares picture bytes (or a decoded picture) as the first frame.
    void appendFirstFrame(const std::variant<QByteArray, QImage>& image);
    /// Prepares a picture file as the first frame.
    Q_INVOKABLE void appendFirstFrameFile(const QString& path);
    /// The first-frame box and "文件…": the picture file panel.
    QCoro::Task<> openFirstFramePanel();
    Q_INVOKABLE void startFirstFramePanel();
    /// A drop on the page: only its first item is taken.
    Q_INVOKABLE bool handleDrop(const QList<QUrl>& urls, const QByteArray& imageData = {});
    Q_INVOKABLE [[nodiscard]] static bool acceptsDrag(const QList<QUrl>& urls, const QStringList& formats)
    {
        return ReferenceIntake::acceptsDrag(urls, formats);
    }
    /// Ctrl+V: takes the clipboard's first picture item; false (the editor
    /// pastes its text) when it holds none.
    Q_INVOKABLE bool pasteCommand();
    bool pasteCommandFrom(const QMimeData* mime);
    /// The paste-image command: an image file of the clipboard, else its image,
    /// else a note that there is none.
    void pasteFirstFrameFrom(const QMimeData* mime);

Q_SIGNALS:
    void dependenciesChanged();
    void selectionChanged();
    void currentTaskChanged();
    void detailTaskChanged();
    void errorTextChanged();
    void consoleChanged();
    void optimizeChanged();
    void insufficientCreditsChanged();
    void activePanelChanged();
    void framesProcessingChanged();
    /// The prompt editor should give up keyboard focus (after a submit).
    void promptFocusReleased();
    /// A submit ended, whichever way (tests and drivers).
    void submitFinished();
    void optimizeFinished();
    void startFinished();

private:
    void wireStore();
    void wireDraft();
    void wireAppState();
    void fullUpdate();
    void rowsChanged(int first, int last);
    [[nodiscard]] QList<VideoPage::Row> rowsOfStore() const;
    void setErrorText(const QString& text);
    void setInsufficientCreditsText(const std::optional<QString>& text);
    void setOptimizeLoading(bool on);
    void beginFrame();
    void endFrame();
    void frameReady(quint64 generation, const std::optional<EncodedImage>& prepared, const QString& failureText);
    QCoro::Task<> runAppendFrame(std::variant<QByteArray, QImage> image, quint64 generation);
    QCoro::Task<> runAppendFrameFile(QString path, quint64 generation);
    bool takeProvider(const ReferenceIntake::Provider& provider);
    void handlePasteMenu();
    [[nodiscard]] bool demo() const;

    QPointer<AppState> m_appState;
    QPointer<VideoDraft> m_draft;
    QPointer<VideoStore> m_store;
    QList<QMetaObject::Connection> m_storeConnections;
    QList<QMetaObject::Connection> m_draftConnections;
    QList<QMetaObject::Connection> m_appStateConnections;

    std::optional<QString> m_selected;
    /// The list as the selection rule last saw it, row by row.
    QList<VideoPage::Row> m_rows;
    std::optional<VideoTask> m_detailTask;
    QString m_errorText;
    bool m_optimizeLoading = false;
    PromptOptimizeFlow* m_optimizeFlow = nullptr;
    std::optional<QString> m_insufficientCreditsText;
    QString m_activePanel;
    /// The last first frame asked for wins, however the preparations end.
    quint64 m_frameGeneration = 0;
    int m_framesPending = 0;
    bool m_started = false;
};
