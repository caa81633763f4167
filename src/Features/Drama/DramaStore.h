#pragma once

#include "Features/Drama/DramaBoard.h"
#include "Features/Drama/DramaProjectList.h"
#include "Shared/APIModels/Drama.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>

class AppState;
class DramaDemo;

/// The drama feature's one store, created by the application: the project
/// list (`list`) and the one project open on the board (`board`), answered
/// either by the service or, in a demo session, by the simulation. Which of
/// the two is chosen once per session (`setDemoMode`), not per operation.
class DramaStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The drama store is created by the application")

    Q_PROPERTY(DramaProjectList* list READ list CONSTANT)
    Q_PROPERTY(DramaBoard* board READ board CONSTANT)
    Q_PROPERTY(bool demoMode READ demoMode NOTIFY demoModeChanged)
    // Read by scripts that hold only the store.
    Q_PROPERTY(QVariantList projects READ projectsValue NOTIFY projectsChanged)
    Q_PROPERTY(QVariant detail READ detailValue NOTIFY detailChanged)

    // The new-drama sheet's fixed choices.
    Q_PROPERTY(QStringList styles READ styles CONSTANT)
    /// [{id, label}] of the narration voices.
    Q_PROPERTY(QVariantList voicePresets READ voicePresets CONSTANT)
    Q_PROPERTY(QVariantList episodeSecOptions READ episodeSecOptions CONSTANT)

public:
    explicit DramaStore(QObject* parent = nullptr);
    ~DramaStore() override;

    [[nodiscard]] DramaProjectList* list() { return &m_list; }
    [[nodiscard]] const DramaProjectList* list() const { return &m_list; }
    [[nodiscard]] DramaBoard* board() { return &m_board; }
    [[nodiscard]] const DramaBoard* board() const { return &m_board; }

    /// Whether the simulation answers instead of the service. A change lets
    /// the other mode's scheduled steps go; the application stops the store's
    /// work whenever the mode changes anyway.
    [[nodiscard]] bool demoMode() const { return m_demo != nullptr; }
    void setDemoMode(bool on);
    /// Follows `appState`'s demo mode from now on; the store's owner sets
    /// this once (the application, with its one state).
    void followDemoMode(AppState* appState);
    /// The launch arguments the demo creation reads; the process's own
    /// unless a test sets others.
    void setLaunchArguments(const QStringList& arguments);

    /// Session end: stops all work of the store, aborts its requests and
    /// returns it to its initial state; sends nothing.
    Q_INVOKABLE void stopAll();

    // Read by tests and scripts that hold only the store.
    [[nodiscard]] QString createStage() const { return m_list.createStage(); }
    [[nodiscard]] const std::optional<DramaProject>& detail() const { return m_board.detail(); }
    [[nodiscard]] const std::optional<DramaBatch>& batch() const { return m_board.batch(); }
    [[nodiscard]] bool watchdogRunning() const { return m_board.watchdogRunning(); }

    // For scripts that drive the store: each starts its operation and returns
    // at once. The trailing flag chooses the mode as `setDemoMode` does.
    Q_INVOKABLE void startCreateProject(const QString& title, const QString& synopsis, const QString& style,
        qint64 episodeSec, const QString& voicePreset, bool demo);
    Q_INVOKABLE void batchFrames(bool demo);

    Q_INVOKABLE QString statusLabel(const QString& status) const { return DramaCatalog::statusLabel(status); }
    Q_INVOKABLE QString voiceLabel(const QString& presetId) const { return DramaCatalog::voiceLabel(presetId); }
    [[nodiscard]] static QStringList styles() { return DramaCatalog::styles(); }
    [[nodiscard]] static QVariantList voicePresets();
    [[nodiscard]] static QVariantList episodeSecOptions();
    [[nodiscard]] QVariantList projectsValue() const { return m_list.projectsValue(); }
    [[nodiscard]] QVariant detailValue() const { return m_board.detailValue(); }

Q_SIGNALS:
    void demoModeChanged();
    void projectsChanged();
    void detailChanged();
    void stopped();

private:
    DramaProjectList m_list { this };
    DramaBoard m_board { &m_list, this };
    std::unique_ptr<DramaDemo> m_demo;
    QPointer<AppState> m_followed;
    std::optional<QStringList> m_launchArguments;
};
