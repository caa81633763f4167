#pragma once

#include "Features/Create/CreateIndustryMode.h"
#include "Features/Create/CreateParameterPanels.h"
#include "Features/Create/CreateStageSelection.h"
#include "Features/Create/CreateSubmitFlow.h"
#include "Features/Create/ReferenceIntake.h"
#include "Features/Stage/StageModel.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class AppState;
class CreateDraft;
class GenerationStore;
class IndustryStore;

/// The image creation page: the one object its QML gets. It holds the page's
/// dependencies, keyboard focus, the start of the page, the new-generation
/// command, paste and drop, and hands everything else to its parts, each a
/// property the QML reaches through this object:
/// - `intake`: reference images by every road;
/// - `stage`: the frames of every job; `selection`: which one is on show;
/// - `submitFlow`: the prompt console and the submit;
/// - `panels`: the parameter panels;
/// - `industryMode`: industry mode and the negative prompt.
/// Everything that does not need pixels is decided here or in the parts.
class CreatePageController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppState* appState READ appState WRITE setAppState NOTIFY dependenciesChanged)
    Q_PROPERTY(CreateDraft* draft READ draft WRITE setDraft NOTIFY dependenciesChanged)
    /// The job store (a list model, which QML hands over as a plain object).
    Q_PROPERTY(QObject* genStore READ genStoreObject WRITE setGenStoreObject NOTIFY dependenciesChanged)
    Q_PROPERTY(IndustryStore* industryStore READ industryStore WRITE setIndustryStore NOTIFY dependenciesChanged)
    Q_PROPERTY(ReferenceIntake* intake READ intake CONSTANT)
    /// The frames of every job, with the frame on show selected.
    Q_PROPERTY(StageModel* stage READ stage CONSTANT)
    Q_PROPERTY(CreateStageSelection* selection READ selection CONSTANT)
    Q_PROPERTY(CreateSubmitFlow* submitFlow READ submitFlow CONSTANT)
    Q_PROPERTY(CreateParameterPanels* panels READ panels CONSTANT)
    Q_PROPERTY(CreateIndustryMode* industryMode READ industryMode CONSTANT)
    Q_PROPERTY(bool promptFocused READ promptFocused WRITE setPromptFocused NOTIFY promptFocusedChanged)

public:
    static const QString inspireToast;

    explicit CreatePageController(QObject* parent = nullptr);
    ~CreatePageController() override;

    [[nodiscard]] AppState* appState() const;
    void setAppState(AppState* appState);
    [[nodiscard]] CreateDraft* draft() const;
    void setDraft(CreateDraft* draft);
    [[nodiscard]] GenerationStore* genStore() const;
    void setGenStore(GenerationStore* store);
    [[nodiscard]] QObject* genStoreObject() const;
    void setGenStoreObject(QObject* store);
    [[nodiscard]] IndustryStore* industryStore() const;
    void setIndustryStore(IndustryStore* store);
    [[nodiscard]] ReferenceIntake* intake() { return &m_intake; }
    [[nodiscard]] StageModel* stage() const { return m_stage; }
    [[nodiscard]] CreateStageSelection* selection() const { return m_selection; }
    [[nodiscard]] CreateSubmitFlow* submitFlow() const { return m_submitFlow; }
    [[nodiscard]] CreateParameterPanels* panels() const { return m_panels; }
    [[nodiscard]] CreateIndustryMode* industryMode() const { return m_industryMode; }
    /// The launch arguments read for "-demoFocus"; the process's own unless set.
    void setLaunchArguments(const QStringList& arguments) { m_launchArguments = arguments; }

    [[nodiscard]] bool promptFocused() const { return m_promptFocused; }
    void setPromptFocused(bool focused);
    /// Gives the prompt editor keyboard focus (true) or takes it away.
    void requestPromptFocus(bool focus);

    /// The stage's side in a stage area of `width` × `height`.
    Q_INVOKABLE [[nodiscard]] double stageSide(double width, double height) const;
    /// The console column's width beside the stage on a page `width` wide.
    Q_INVOKABLE [[nodiscard]] double consoleColumnWidth(double width) const;

    /// The page came on screen: refresh the jobs, select the first frame, and
    /// with "-demoFocus" focus the prompt a second later.
    QCoro::Task<> start();
    Q_INVOKABLE void startPage();

    /// The empty stage's sample prompt was taken.
    Q_INVOKABLE void inspire(const QString& spell);
    /// A tap on the stage outside any control.
    Q_INVOKABLE void stageTapped();

    /// The Paste command while the page is shown.
    Q_INVOKABLE bool pasteCommand();
    /// The page's drop target.
    Q_INVOKABLE bool handleDrop(const QList<QUrl>& urls, const QByteArray& imageData = {});

Q_SIGNALS:
    void dependenciesChanged();
    void promptFocusedChanged();
    /// The page should give the prompt editor keyboard focus (true) or take it away.
    void promptFocusRequested(bool focus);

private:
    void handleNewGeneration();
    void handlePasteMenu();
    [[nodiscard]] bool imageTabShown() const;

    QPointer<AppState> m_appState;
    QPointer<CreateDraft> m_draft;
    QPointer<GenerationStore> m_genStore;
    QPointer<IndustryStore> m_industryStore;
    ReferenceIntake m_intake;
    StageModel* m_stage = nullptr;
    CreateStageSelection* m_selection = nullptr;
    CreateSubmitFlow* m_submitFlow = nullptr;
    CreateParameterPanels* m_panels = nullptr;
    CreateIndustryMode* m_industryMode = nullptr;
    QStringList m_launchArguments;
    bool m_promptFocused = false;
};
