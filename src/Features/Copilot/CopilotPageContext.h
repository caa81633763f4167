#pragma once

#include <QPointer>
#include <QString>

class AppState;
class CopilotStore;
class CreateDraft;
class GenerationStore;

/// What the assistant page works on, set by its controller and read by the
/// controller's parts.
struct CopilotPageContext {
    QPointer<CopilotStore> store;
    QPointer<AppState> appState;
    QPointer<CreateDraft> createDraft;
    QPointer<GenerationStore> genStore;

    /// Sends `text` as a new user turn under the store's rules.
    void sendText(const QString& text) const;
};
