#pragma once

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

#include "App/AccountArea.h"
#include "App/RootController.h"
#include "App/ShellCommands.h"
#include "Core/Platform/LaunchOptions.h"
#include "Core/State/AppState.h"
#include "Core/State/CreateDraft.h"
#include "Core/State/GalleryStore.h"
#include "Core/State/GenerationStore.h"
#include "Core/State/IndustryStore.h"
#include "Core/State/VideoDraft.h"
#include "Core/State/VideoStore.h"
#include "Features/Copilot/CopilotStore.h"
#include "Features/Drama/DramaStore.h"
#include "Features/Enterprise/EnterpriseStore.h"
#include "Features/Fold/FoldStore.h"

class QJSEngine;
class QQmlEngine;

/// The application object. It owns the eleven long-lived stores for the life
/// of the process (each made on its first read, on the main thread) and the
/// shell's controllers, hands them to QML as the singleton `App`, keeps the
/// palette, the toast and the charge notice in step with the state, and stops
/// the stores' background work when the session ends or demo mode is switched.
class SorvexApplication : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(App)
    QML_SINGLETON

    Q_PROPERTY(AppState* appState READ appState CONSTANT)
    Q_PROPERTY(GenerationStore* genStore READ genStore CONSTANT)
    Q_PROPERTY(GalleryStore* galleryStore READ galleryStore CONSTANT)
    Q_PROPERTY(CreateDraft* createDraft READ createDraft CONSTANT)
    Q_PROPERTY(VideoStore* videoStore READ videoStore CONSTANT)
    Q_PROPERTY(VideoDraft* videoDraft READ videoDraft CONSTANT)
    Q_PROPERTY(CopilotStore* copilotStore READ copilotStore CONSTANT)
    Q_PROPERTY(IndustryStore* industryStore READ industryStore CONSTANT)
    Q_PROPERTY(DramaStore* dramaStore READ dramaStore CONSTANT)
    Q_PROPERTY(FoldStore* foldStore READ foldStore CONSTANT)
    Q_PROPERTY(EnterpriseStore* enterpriseStore READ enterpriseStore CONSTANT)

    Q_PROPERTY(RootController* root READ root CONSTANT)
    Q_PROPERTY(ShellCommands* commands READ commands CONSTANT)
    Q_PROPERTY(AccountArea* account READ account CONSTANT)
    /// The page the profile section opens on (-page), or empty.
    Q_PROPERTY(QString startPage READ startPage CONSTANT)

public:
    /// The development switches it applies (appearance, demo mode, section).
    using Options = LaunchOptions;

    // No default constructor: QML must take this instance through create().
    explicit SorvexApplication(Options options, QObject* parent = nullptr);
    ~SorvexApplication() override;

    /// The one instance while it lives (QML reaches it as `App`).
    static SorvexApplication* current();
    static SorvexApplication* create(QQmlEngine*, QJSEngine*);

    /// Makes every store, in declaration order, and applies the options.
    void start();

    AppState* appState();
    [[nodiscard]] QString startPage() const { return m_options.page.value_or(QString()); }
    GenerationStore* genStore();
    GalleryStore* galleryStore();
    CreateDraft* createDraft();
    VideoStore* videoStore();
    VideoDraft* videoDraft();
    CopilotStore* copilotStore();
    IndustryStore* industryStore();
    DramaStore* dramaStore();
    FoldStore* foldStore();
    EnterpriseStore* enterpriseStore();

    RootController* root();
    ShellCommands* commands();
    AccountArea* account();

    /// The window's content came on screen: bootstrap the session.
    Q_INVOKABLE void windowContentShown();

    /// The one place where the stores drop what belongs to a session: their
    /// background work stops and their jobs go. Runs when the session ends and
    /// when demo mode begins or ends, so that neither side sees the other's
    /// jobs. Stores not made yet hold nothing and are left alone.
    void stopSessionWork();

private:
    void ensureShell();

    Options m_options;
    std::unique_ptr<AppState> m_appState;
    std::unique_ptr<GenerationStore> m_genStore;
    std::unique_ptr<GalleryStore> m_galleryStore;
    std::unique_ptr<CreateDraft> m_createDraft;
    std::unique_ptr<VideoStore> m_videoStore;
    std::unique_ptr<VideoDraft> m_videoDraft;
    std::unique_ptr<CopilotStore> m_copilotStore;
    std::unique_ptr<IndustryStore> m_industryStore;
    std::unique_ptr<DramaStore> m_dramaStore;
    std::unique_ptr<FoldStore> m_foldStore;
    std::unique_ptr<EnterpriseStore> m_enterpriseStore;
    std::unique_ptr<RootController> m_root;
    std::unique_ptr<ShellCommands> m_commands;
    std::unique_ptr<AccountArea> m_account;
};
