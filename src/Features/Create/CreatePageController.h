#pragma once

#include "Features/Create/ReferenceIntake.h"
#include "Features/Stage/StageModel.h"
#include "Shared/APIModels/Industry.h"
#include "Shared/APIModels/Jobs.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

class AppState;
class CreateDraft;
class GenerationStore;
class IndustryStore;

/// The image creation page: its stage selection, the prompt console and
/// submit flow, the parameter panels, industry mode, the negative prompt sheet
/// and the insufficient-credits prompt. The page's QML binds to it and calls
/// its verbs; everything that does not need pixels is decided here.
class CreatePageController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppState *appState READ appState WRITE setAppState NOTIFY dependenciesChanged)
    Q_PROPERTY(CreateDraft *draft READ draft WRITE setDraft NOTIFY dependenciesChanged)
    /// The job store (a list model, which QML hands over as a plain object).
    Q_PROPERTY(QObject *genStore READ genStoreObject WRITE setGenStoreObject NOTIFY dependenciesChanged)
    Q_PROPERTY(IndustryStore *industryStore READ industryStore WRITE setIndustryStore NOTIFY dependenciesChanged)
    Q_PROPERTY(ReferenceIntake *intake READ intake CONSTANT)
    /// The frames of every job, with the frame on show selected.
    Q_PROPERTY(StageModel *stage READ stage CONSTANT)

    // Stage
    /// The chosen frame; empty means "the first frame".
    Q_PROPERTY(QString selectedFrameId READ selectedFrameId NOTIFY selectionChanged)
    /// The frame on show: the chosen one if it exists, else the first; empty without frames.
    Q_PROPERTY(QString currentFrameId READ currentFrameId NOTIFY selectionChanged)
    Q_PROPERTY(QStringList sessionGenIds READ sessionGenIds NOTIFY sessionGenIdsChanged)

    // Console
    Q_PROPERTY(bool promptEmpty READ promptEmpty NOTIFY consoleChanged)
    Q_PROPERTY(bool showPlaceholder READ showPlaceholder NOTIFY consoleChanged)
    Q_PROPERTY(QString placeholderText READ placeholderText NOTIFY consoleChanged)
    Q_PROPERTY(QString engineLabel READ engineLabel NOTIFY consoleChanged)
    Q_PROPERTY(QString sizeSummary READ sizeSummary NOTIFY consoleChanged)
    Q_PROPERTY(QString countTitle READ countTitle NOTIFY consoleChanged)
    Q_PROPERTY(QString referenceTitle READ referenceTitle NOTIFY consoleChanged)
    Q_PROPERTY(QString generateTitle READ generateTitle NOTIFY consoleChanged)
    Q_PROPERTY(bool canGenerate READ canGenerate NOTIFY consoleChanged)
    Q_PROPERTY(bool submitting READ submitting NOTIFY consoleChanged)
    Q_PROPERTY(QString identityAnchor READ identityAnchor NOTIFY consoleChanged)
    /// The console's inline error line; empty when none.
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    Q_PROPERTY(bool promptFocused READ promptFocused WRITE setPromptFocused NOTIFY promptFocusedChanged)

    // Sheets and alert
    /// "model", "size", "count", "reference", "industry"; empty: no panel.
    Q_PROPERTY(QString activePanel READ activePanel WRITE setActivePanel NOTIFY activePanelChanged)
    Q_PROPERTY(QString activePanelTitle READ activePanelTitle NOTIFY activePanelChanged)
    Q_PROPERTY(bool editingNegative READ editingNegative WRITE setEditingNegative NOTIFY editingNegativeChanged)
    /// The insufficient-credits alert's message; empty while it is closed.
    Q_PROPERTY(QString insufficientCreditsText READ insufficientCreditsText NOTIFY insufficientCreditsTextChanged)
    Q_PROPERTY(bool insufficientCreditsOpen READ insufficientCreditsOpen NOTIFY insufficientCreditsTextChanged)
    /// The job whose detail sheet is open (Generation), or null.
    Q_PROPERTY(QVariant detailGen READ detailGenValue NOTIFY detailGenChanged)

    // Panels
    Q_PROPERTY(QVariantList engineCards READ engineCards NOTIFY panelsChanged)
    Q_PROPERTY(bool usesSizeList READ usesSizeList NOTIFY panelsChanged)
    /// gpt-image-2.5: [{id, title, selected}].
    Q_PROPERTY(QVariantList sizeOptions READ sizeOptions NOTIFY panelsChanged)
    Q_PROPERTY(QStringList ratioOptions READ ratioOptions NOTIFY panelsChanged)
    Q_PROPERTY(QStringList clarityOptions READ clarityOptions NOTIFY panelsChanged)
    Q_PROPERTY(QString outputSizeText READ outputSizeText NOTIFY panelsChanged)
    Q_PROPERTY(bool showWatermarkSwitch READ showWatermarkSwitch NOTIFY panelsChanged)
    Q_PROPERTY(int referenceLimit READ referenceLimit NOTIFY panelsChanged)
    Q_PROPERTY(QString referenceHint READ referenceHint NOTIFY panelsChanged)
    Q_PROPERTY(bool canAddReference READ canAddReference NOTIFY panelsChanged)

    // Industry mode
    Q_PROPERTY(bool industryActive READ industryActive NOTIFY industryChanged)
    Q_PROPERTY(QString industryName READ industryName NOTIFY industryChanged)
    Q_PROPERTY(QString industryChipAccessibleName READ industryChipAccessibleName NOTIFY industryChanged)
    Q_PROPERTY(QStringList styleChips READ styleChips NOTIFY industryChanged)
    Q_PROPERTY(QString negativeCapsuleTitle READ negativeCapsuleTitle NOTIFY negativeChanged)
    Q_PROPERTY(QString negativeCapsuleAccessibleName READ negativeCapsuleAccessibleName NOTIFY negativeChanged)
    Q_PROPERTY(bool negativeClearable READ negativeClearable NOTIFY negativeChanged)
    /// [{slug, name, subtitle, engineLabel, templateText, current}] of the industry store.
    Q_PROPERTY(QVariantList industryCards READ industryCards NOTIFY industryChanged)
    /// The text shown instead of an empty preset list.
    Q_PROPERTY(QString industryListText READ industryListText NOTIFY industryChanged)

public:
    static const QString inspireToast;
    static const QString clearedPromptToast;
    static const QString clearedNegativeToast;
    static const QString industryExitToast;
    static const QString rechargeTitle;

    explicit CreatePageController(QObject *parent = nullptr);
    ~CreatePageController() override;

    [[nodiscard]] AppState *appState() const { return m_appState; }
    void setAppState(AppState *appState);
    [[nodiscard]] CreateDraft *draft() const { return m_draft; }
    void setDraft(CreateDraft *draft);
    [[nodiscard]] GenerationStore *genStore() const { return m_genStore; }
    void setGenStore(GenerationStore *store);
    [[nodiscard]] QObject *genStoreObject() const;
    void setGenStoreObject(QObject *store);
    [[nodiscard]] IndustryStore *industryStore() const { return m_industryStore; }
    void setIndustryStore(IndustryStore *store);
    [[nodiscard]] ReferenceIntake *intake() { return &m_intake; }
    [[nodiscard]] StageModel *stage() const { return m_stage; }
    /// The launch arguments read for "-demoFocus"; the process's own unless set.
    void setLaunchArguments(const QStringList &arguments) { m_launchArguments = arguments; }

    [[nodiscard]] QString selectedFrameId() const { return m_selectedFrameId; }
    [[nodiscard]] QString currentFrameId() const;
    [[nodiscard]] QStringList sessionGenIds() const { return m_sessionGenIds; }

    [[nodiscard]] bool promptEmpty() const;
    [[nodiscard]] bool showPlaceholder() const;
    [[nodiscard]] QString placeholderText() const;
    [[nodiscard]] QString engineLabel() const;
    [[nodiscard]] QString sizeSummary() const;
    [[nodiscard]] QString countTitle() const;
    [[nodiscard]] QString referenceTitle() const;
    [[nodiscard]] QString generateTitle() const;
    [[nodiscard]] bool canGenerate() const;
    [[nodiscard]] bool submitting() const;
    [[nodiscard]] QString identityAnchor() const;
    [[nodiscard]] QString errorText() const { return m_errorText; }
    [[nodiscard]] bool promptFocused() const { return m_promptFocused; }
    void setPromptFocused(bool focused);

    [[nodiscard]] QString activePanel() const { return m_activePanel; }
    void setActivePanel(const QString &panel);
    [[nodiscard]] QString activePanelTitle() const;
    [[nodiscard]] bool editingNegative() const { return m_editingNegative; }
    void setEditingNegative(bool on);
    [[nodiscard]] QString insufficientCreditsText() const { return m_insufficientCreditsText.value_or(QString()); }
    [[nodiscard]] bool insufficientCreditsOpen() const { return m_insufficientCreditsText.has_value(); }
    [[nodiscard]] const std::optional<Generation> &detailGen() const { return m_detailGen; }
    [[nodiscard]] QVariant detailGenValue() const;

    [[nodiscard]] QVariantList engineCards() const;
    [[nodiscard]] bool usesSizeList() const;
    [[nodiscard]] QVariantList sizeOptions() const;
    [[nodiscard]] QStringList ratioOptions() const;
    [[nodiscard]] QStringList clarityOptions() const;
    [[nodiscard]] QString outputSizeText() const;
    [[nodiscard]] bool showWatermarkSwitch() const;
    [[nodiscard]] int referenceLimit() const { return m_intake.limit(); }
    [[nodiscard]] QString referenceHint() const;
    [[nodiscard]] bool canAddReference() const;

    [[nodiscard]] std::optional<NRIndustry> industry() const;
    [[nodiscard]] bool industryActive() const { return industry().has_value(); }
    [[nodiscard]] QString industryName() const;
    [[nodiscard]] QString industryChipAccessibleName() const;
    [[nodiscard]] QStringList styleChips() const;
    [[nodiscard]] QString negativeCapsuleTitle() const;
    [[nodiscard]] QString negativeCapsuleAccessibleName() const;
    [[nodiscard]] bool negativeClearable() const;
    [[nodiscard]] QVariantList industryCards() const;
    [[nodiscard]] QString industryListText() const;

    /// The stage's side in a stage area of `width` × `height`.
    Q_INVOKABLE [[nodiscard]] double stageSide(double width, double height) const;
    /// The console column's width beside the stage on a page `width` wide.
    Q_INVOKABLE [[nodiscard]] double consoleColumnWidth(double width) const;

    /// The page came on screen: refresh the jobs, select the first frame, and
    /// with "-demoFocus" focus the prompt a second later.
    QCoro::Task<> start();
    Q_INVOKABLE void startPage();

    /// The submit flow; never throws.
    QCoro::Task<> submit();
    /// The generate button.
    Q_INVOKABLE void startSubmit();
    /// Ctrl+Return: submits unless the prompt is blank or a submit runs.
    Q_INVOKABLE void commandReturn();

    Q_INVOKABLE void clearPrompt();
    /// The empty stage's sample prompt was taken.
    Q_INVOKABLE void inspire(const QString &spell);
    /// A tap on the stage outside any control.
    Q_INVOKABLE void stageTapped();
    /// The film strip asks to select a frame.
    Q_INVOKABLE void selectFrame(const QString &frameId);
    /// A strip tile was tapped (after its selection): opens a finished job.
    Q_INVOKABLE void frameTapped(const QString &frameId);
    Q_INVOKABLE void closeDetail();
    void resetSessionStage();

    Q_INVOKABLE void openPanel(const QString &panel) { setActivePanel(panel); }
    Q_INVOKABLE void closePanel() { setActivePanel({}); }
    Q_INVOKABLE void selectEngine(const QString &engineId);
    Q_INVOKABLE void selectRatio(const QString &ratio);
    Q_INVOKABLE void selectClarity(const QString &clarity);
    Q_INVOKABLE void selectSize(const QString &sizeId);
    Q_INVOKABLE void setCount(int n);
    Q_INVOKABLE void setWatermarkOff(bool on);
    Q_INVOKABLE void removeReference(int index);
    /// The engine panel came on screen.
    Q_INVOKABLE void loadPricing();
    /// The industry panel came on screen.
    Q_INVOKABLE void loadIndustries();

    Q_INVOKABLE void appendStylePrompt(const QString &phrase);
    Q_INVOKABLE void enterIndustry(const QString &slug);
    /// The mode chip's exit button.
    Q_INVOKABLE void exitIndustry();
    /// The panel's general-mode card: the same, and the panel closes.
    Q_INVOKABLE void exitIndustryFromPanel();
    Q_INVOKABLE void openNegativeSheet() { setEditingNegative(true); }
    Q_INVOKABLE void clearNegativePrompt();

    /// "去充值" of the insufficient-credits alert: closes it and opens the window's recharge sheet.
    Q_INVOKABLE void goRecharge();
    /// Any other way the alert closes.
    Q_INVOKABLE void dismissInsufficientCredits();

    /// The Paste command while the page is shown.
    Q_INVOKABLE bool pasteCommand();
    /// The page's drop target.
    Q_INVOKABLE bool handleDrop(const QList<QUrl> &urls, const QByteArray &imageData = {});

Q_SIGNALS:
    void dependenciesChanged();
    void selectionChanged();
    void sessionGenIdsChanged();
    void consoleChanged();
    void errorTextChanged();
    void promptFocusedChanged();
    /// The page should give the prompt editor keyboard focus (true) or take it away.
    void promptFocusRequested(bool focus);
    void activePanelChanged();
    void editingNegativeChanged();
    void insufficientCreditsTextChanged();
    void detailGenChanged();
    void panelsChanged();
    void industryChanged();
    void negativeChanged();

private:
    void wireDraft();
    void wireAppState();
    void wireGenStore();
    void wireIndustryStore();
    void generationsChanged();
    void handleGenerationsChange(const QStringList &oldSignatures);
    [[nodiscard]] QStringList signatures() const;
    [[nodiscard]] QList<Generation> jobs() const;
    void setSelectedFrameId(const QString &id);
    void syncStageSelection();
    void setErrorText(const QString &text);
    void setInsufficientCreditsText(const std::optional<QString> &text);
    void setDetailGen(const std::optional<Generation> &gen);
    void requestPromptFocus(bool focus);
    void handleNewGeneration();
    void handlePasteMenu();
    [[nodiscard]] bool imageTabShown() const;

    QPointer<AppState> m_appState;
    QPointer<CreateDraft> m_draft;
    QPointer<GenerationStore> m_genStore;
    QPointer<IndustryStore> m_industryStore;
    QList<QMetaObject::Connection> m_draftConnections;
    QList<QMetaObject::Connection> m_appStateConnections;
    QList<QMetaObject::Connection> m_genStoreConnections;
    QList<QMetaObject::Connection> m_industryConnections;
    ReferenceIntake m_intake;
    StageModel *m_stage = nullptr;
    QStringList m_launchArguments;

    QString m_selectedFrameId;
    QStringList m_sessionGenIds;
    QStringList m_lastSignatures;
    QString m_errorText;
    bool m_promptFocused = false;
    QString m_activePanel;
    bool m_editingNegative = false;
    std::optional<QString> m_insufficientCreditsText;
    std::optional<Generation> m_detailGen;
};
