#pragma once

#include "Features/Video/VideoFrameIntake.h"
#include "Features/Video/VideoPageRules.h"
#include "Features/Video/VideoParameterPanels.h"
#include "Features/Video/VideoStageSelection.h"
#include "Features/Video/VideoSubmitFlow.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

class AppState;
class QMimeData;
class VideoDraft;
class VideoStore;

/// The video page: the one object its QML gets. It holds the page's
/// dependencies, its layout, the start of the page, paste and drop, and hands
/// everything else to its parts, each a property the QML reaches through
/// this object:
/// - `selection`: which job is on the stage, and its detail sheet;
/// - `submitFlow`: the prompt console, the submit and the polish;
/// - `panels`: the parameter panels;
/// - `frames`: the first frame by every road.
/// Everything that needs no pixels is decided here or in the parts.
class VideoPageController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppState* appState READ appState WRITE setAppState NOTIFY dependenciesChanged)
    Q_PROPERTY(VideoDraft* draft READ draft WRITE setDraft NOTIFY dependenciesChanged)
    /// The job store (a list model, which QML hands over as a plain object).
    Q_PROPERTY(QObject* store READ storeObject WRITE setStoreObject NOTIFY dependenciesChanged)
    Q_PROPERTY(VideoStageSelection* selection READ selection CONSTANT)
    Q_PROPERTY(VideoSubmitFlow* submitFlow READ submitFlow CONSTANT)
    Q_PROPERTY(VideoParameterPanels* panels READ panels CONSTANT)
    Q_PROPERTY(VideoFrameIntake* frames READ frames CONSTANT)

    // What drivers and the page tests set directly to open a sheet; the page's
    // own QML reaches the parts.
    Q_PROPERTY(QString activePanel READ activePanel WRITE setActivePanel NOTIFY activePanelChanged)
    Q_PROPERTY(QVariant insufficientCreditsText READ insufficientCreditsValue WRITE setInsufficientCreditsValue NOTIFY
            insufficientCreditsChanged)
    Q_PROPERTY(QVariant detailTask READ detailTaskValue WRITE setDetailTaskValue NOTIFY detailTaskChanged)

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
    [[nodiscard]] bool demo() const;

    [[nodiscard]] VideoStageSelection* selection() const { return m_selection; }
    [[nodiscard]] VideoSubmitFlow* submitFlow() const { return m_submitFlow; }
    [[nodiscard]] VideoParameterPanels* panels() const { return m_panels; }
    [[nodiscard]] VideoFrameIntake* frames() const { return m_frames; }

    // Layout
    Q_INVOKABLE [[nodiscard]] static bool isWide(double width) { return VideoPage::isWide(width); }
    Q_INVOKABLE [[nodiscard]] static double consoleColumnWidth(double width)
    {
        return VideoPage::consoleColumnWidth(width);
    }

    /// First display: refresh the list, then select its first job when nothing is selected.
    QCoro::Task<> start();
    Q_INVOKABLE void startPage();

    /// The prompt editor gives up keyboard focus (after a submit).
    void releasePromptFocus() { Q_EMIT promptFocusReleased(); }
    /// A drop on the page: only its first item is taken.
    Q_INVOKABLE bool handleDrop(const QList<QUrl>& urls, const QByteArray& imageData = {});
    /// Ctrl+V: takes the clipboard's first picture item; false (the editor
    /// pastes its text) when it holds none.
    Q_INVOKABLE bool pasteCommand();

    // The parts' state as drivers, benchmarks and the page tests read and set it.
    [[nodiscard]] const std::optional<QString>& selectedTaskID() const { return m_selection->selectedTaskID(); }
    [[nodiscard]] std::optional<VideoTask> currentTask() const { return m_selection->currentTask(); }
    [[nodiscard]] VideoStageState::State stageState() const { return m_selection->stageState(); }
    void select(const std::optional<QString>& id) { m_selection->select(id); }
    [[nodiscard]] QVariant detailTaskValue() const { return m_selection->detailTaskValue(); }
    void setDetailTaskValue(const QVariant& value) { m_selection->setDetailTaskValue(value); }
    void closeDetail() { m_selection->closeDetail(); }
    [[nodiscard]] bool canSubmit() const { return m_submitFlow->canSubmit(); }
    [[nodiscard]] QVariant insufficientCreditsValue() const;
    void setInsufficientCreditsValue(const QVariant& text);
    [[nodiscard]] QString activePanel() const { return m_panels->activePanel(); }
    void setActivePanel(const QString& panel) { m_panels->setActivePanel(panel); }

Q_SIGNALS:
    void dependenciesChanged();
    void activePanelChanged();
    void insufficientCreditsChanged();
    void detailTaskChanged();
    /// The prompt editor should give up keyboard focus (after a submit).
    void promptFocusReleased();
    void startFinished();

private:
    void handlePasteMenu();

    QPointer<AppState> m_appState;
    QPointer<VideoDraft> m_draft;
    QPointer<VideoStore> m_store;
    VideoStageSelection* m_selection = nullptr;
    VideoSubmitFlow* m_submitFlow = nullptr;
    VideoParameterPanels* m_panels = nullptr;
    VideoFrameIntake* m_frames = nullptr;
    bool m_started = false;
};
