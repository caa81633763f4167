#pragma once

#include "Core/State/AppSection.h"
#include "Core/State/SectionRefresh.h"
#include "Shared/LatestReply.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

class AppState;
class CopilotStore;
class GalleryStore;
class GenerationStore;
class RootController;
class VideoStore;

/// The window's commands (menu bar, shortcuts and toolbar), the sections of
/// the sidebar with the create badge, and the refresh of the section shown.
class ShellCommands : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The commands belong to the application")

    /// Commands other than the appearance choice and help work only while
    /// someone is signed in.
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)
    /// One entry per section in sidebar order: {section, title, icon, shortcut}.
    Q_PROPERTY(QVariantList sections READ sections CONSTANT)
    /// One entry per appearance: {appearance, title, icon}.
    Q_PROPERTY(QVariantList appearances READ appearances CONSTANT)
    /// Active image jobs plus active video jobs.
    Q_PROPERTY(int createBadge READ createBadge NOTIFY createBadgeChanged)
    Q_PROPERTY(QString sectionTitle READ sectionTitle NOTIFY sectionTitleChanged)
    Q_PROPERTY(QString appearanceIcon READ appearanceIcon NOTIFY appearanceIconChanged)
    /// A new generation was asked for and the image page has not taken it up yet.
    Q_PROPERTY(bool promptFocusPending READ promptFocusPending NOTIFY promptFocusPendingChanged)
    Q_PROPERTY(QString helpTitle READ helpTitle CONSTANT)

public:
    ShellCommands(AppState* appState, GenerationStore* generations, VideoStore* videos, GalleryStore* gallery,
        CopilotStore* copilot, RootController* root, QObject* parent = nullptr);

    [[nodiscard]] bool enabled() const;
    [[nodiscard]] QVariantList sections() const;
    [[nodiscard]] QVariantList appearances() const;
    [[nodiscard]] int createBadge() const;
    [[nodiscard]] QString sectionTitle() const;
    [[nodiscard]] QString appearanceIcon() const;
    [[nodiscard]] bool promptFocusPending() const { return m_promptFocusPending; }
    [[nodiscard]] QString helpTitle() const;

    /// "新建生成": the create section's image page with its prompt focused.
    Q_INVOKABLE void newGeneration();
    /// "粘贴图片为参考图": the page shown takes the clipboard's image.
    Q_INVOKABLE void pasteReferenceImage();
    /// "刷新当前页".
    Q_INVOKABLE void refreshSection();
    /// A section item, a sidebar row or its shortcut.
    Q_INVOKABLE void selectSection(AppSections::AppSection section);
    /// The sidebar's account area.
    Q_INVOKABLE void openProfile();
    Q_INVOKABLE void setAppearance(int appearance);
    /// Opens the service's web site in the browser (through `LinkOpener`).
    Q_INVOKABLE void openHelp();

    /// Taken by the image page when it appears and when a new generation is
    /// asked for: true once per request, after switching to its tab.
    Q_INVOKABLE bool takePromptFocusRequest();
    /// Forgets a request nobody took up (session end).
    void clearPromptFocusRequest();

    /// Refreshes the section shown: its own steps, then the reloads that the
    /// pages on screen registered (`SectionRefresh`). Answers the section's
    /// confirmation, the first step's failure, or cancelled when the session
    /// ended meanwhile. Shows nothing itself; never throws.
    QCoro::Task<RefreshOutcome> refreshCurrentSection();
    /// Runs a refresh and shows its outcome as a toast (none when cancelled).
    QCoro::Task<> refreshAndReport();

Q_SIGNALS:
    void enabledChanged();
    void createBadgeChanged();
    void sectionTitleChanged();
    void appearanceIconChanged();
    void promptFocusPendingChanged();
    /// The image page, if it exists, takes the request at once.
    void promptFocusRequested();

private:
    void setPromptFocusPending(bool pending);

    AppState* m_appState;
    GenerationStore* m_generations;
    VideoStore* m_videos;
    GalleryStore* m_gallery;
    CopilotStore* m_copilot;
    RootController* m_root;
    bool m_promptFocusPending = false;
    /// Bumped at each session end: a refresh begun in an earlier session reports nothing.
    LatestReply m_sessions;
};
