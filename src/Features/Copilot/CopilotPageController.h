#pragma once

#include "Core/State/SignInWatch.h"
#include "Features/Copilot/CopilotComposerController.h"
#include "Features/Copilot/CopilotConversationMenu.h"
#include "Features/Copilot/CopilotPageContext.h"
#include "Features/Copilot/CopilotReplyActions.h"
#include "Features/Copilot/CopilotStarters.h"
#include "Shared/APIModels/Gallery.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

class AppState;
class CopilotStore;
class CreateDraft;
class GenerationStore;

/// The assistant page's controller: what the chat column shows and the
/// sheets, and the parts it owns and hands to the page: the composer, the
/// conversation menu, the reply actions and the empty state's starters. One
/// controller per visit; the conversations live in the store. Work started
/// by an action acts on the store and carries on when the page has gone.
class CopilotPageController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("Features/Copilot/CopilotStore.h")
    Q_MOC_INCLUDE("Core/State/AppState.h")
    Q_MOC_INCLUDE("Core/State/CreateDraft.h")
    Q_MOC_INCLUDE("Core/State/GenerationStore.h")

    Q_PROPERTY(CopilotStore* store READ store WRITE setStore NOTIFY environmentChanged)
    Q_PROPERTY(AppState* appState READ appState WRITE setAppState NOTIFY environmentChanged)
    Q_PROPERTY(CreateDraft* createDraft READ createDraft WRITE setCreateDraft NOTIFY environmentChanged)
    Q_PROPERTY(GenerationStore* genStore READ genStore WRITE setGenStore NOTIFY environmentChanged)

    Q_PROPERTY(CopilotComposerController* composer READ composer CONSTANT)
    Q_PROPERTY(CopilotConversationMenu* menu READ menu CONSTANT)
    Q_PROPERTY(CopilotReplyActions* replies READ replies CONSTANT)
    Q_PROPERTY(CopilotStarters* emptyState READ emptyState CONSTANT)

    // The chat column.
    Q_PROPERTY(bool showLoginHint READ showLoginHint NOTIFY frameChanged)
    Q_PROPERTY(bool showBanner READ showBanner NOTIFY frameChanged)
    Q_PROPERTY(bool showStopButton READ showStopButton NOTIFY frameChanged)
    Q_PROPERTY(bool showStrip READ showStrip NOTIFY frameChanged)
    Q_PROPERTY(bool typingVisible READ typingVisible NOTIFY frameChanged)

    // Sheets.
    Q_PROPERTY(bool shareOpen READ shareOpen NOTIFY shareChanged)
    /// What the share sheet shows of the shared text: its beginning, within
    /// what it costs to draw at once (CopilotRowKit::shownText), and a note
    /// of the rest and of any part lost to the chat's cap.
    Q_PROPERTY(QString shareShownText READ shareShownText NOTIFY shareChanged)
    Q_PROPERTY(QString shareNote READ shareNote NOTIFY shareChanged)
    /// The prompt card shown large, or null.
    Q_PROPERTY(QVariant previewCard READ previewCardValue NOTIFY previewCardChanged)
    /// The media shown large (see CopilotCardKit::preview), or null.
    Q_PROPERTY(QVariant mediaPreview READ mediaPreview NOTIFY mediaPreviewChanged)

public:
    explicit CopilotPageController(QObject* parent = nullptr);
    ~CopilotPageController() override;

    [[nodiscard]] CopilotStore* store() const { return m_context.store; }
    void setStore(CopilotStore* store);
    [[nodiscard]] AppState* appState() const { return m_context.appState; }
    void setAppState(AppState* appState);
    [[nodiscard]] CreateDraft* createDraft() const { return m_context.createDraft; }
    void setCreateDraft(CreateDraft* draft);
    [[nodiscard]] GenerationStore* genStore() const { return m_context.genStore; }
    void setGenStore(GenerationStore* store);

    [[nodiscard]] CopilotComposerController* composer() { return &m_composer; }
    [[nodiscard]] CopilotConversationMenu* menu() { return &m_menu; }
    [[nodiscard]] CopilotReplyActions* replies() { return &m_replies; }
    [[nodiscard]] CopilotStarters* emptyState() { return &m_starters; }

    // What the window's drivers read of the parts.
    [[nodiscard]] QString input() const { return m_composer.input(); }
    [[nodiscard]] bool showRename() const { return m_menu.showRename(); }
    [[nodiscard]] QString currentTitle() const { return m_menu.currentTitle(); }

    [[nodiscard]] bool showLoginHint() const;
    [[nodiscard]] bool showBanner() const;
    [[nodiscard]] bool showStopButton() const;
    [[nodiscard]] bool showStrip() const;
    [[nodiscard]] bool typingVisible() const;

    [[nodiscard]] bool shareOpen() const { return m_shareText.has_value(); }
    /// The whole text shared: what is copied and saved.
    [[nodiscard]] QString shareText() const { return m_shareText.value_or(QString()); }
    [[nodiscard]] QString shareShownText() const { return m_shareShown; }
    [[nodiscard]] QString shareNote() const { return m_shareNote; }
    [[nodiscard]] QVariant previewCardValue() const;
    [[nodiscard]] QVariant mediaPreview() const { return m_mediaPreview; }

    /// The page came on screen: the store's bootstrap.
    Q_INVOKABLE void start();

    // Sheets ---------------------------------------------------------------------
    /// The share sheet for `text`.
    Q_INVOKABLE void share(const QString& text);
    /// The row menu's "分享": the share sheet for the message with
    /// `messageId`, whole, without the note a cut to the chat's cap put under
    /// it; the sheet's note says what was cut.
    Q_INVOKABLE void shareMessage(const QString& messageId);
    Q_INVOKABLE void closeShare();
    /// "分享消息文本": the text to the clipboard.
    Q_INVOKABLE void copyShareText();
    /// The sheet's own copy (Ctrl+C) of its selection from `start` to `end`
    /// in the shown text: a selection that reaches the end of the shown part
    /// goes on through the part not shown, so that select-all takes the whole
    /// text. An empty selection copies nothing.
    Q_INVOKABLE void copyShareSelection(int start, int end);
    /// Saves the shared text as a text file chosen in a save panel.
    Q_INVOKABLE void saveShareText();
    QCoro::Task<bool> saveText(QString text);
    Q_INVOKABLE void openPreview(const QVariant& card);
    Q_INVOKABLE void cancelPreview();
    Q_INVOKABLE void usePreview(const QVariant& card);
    /// Shows media large: kind "image", "video" or "placeholder".
    Q_INVOKABLE void openMedia(const QString& kind, const QString& location, const QString& prompt = QString());
    Q_INVOKABLE void closeMedia();

Q_SIGNALS:
    void environmentChanged();
    void frameChanged();
    void shareChanged();
    void previewCardChanged();
    void mediaPreviewChanged();
    /// Bring the last message to the bottom edge, with the list's short
    /// ease-out or at once.
    void scrollToEnd(bool animated);

private:
    void connectStore();
    void connectAppState();
    void onMessagesChanged(int firstRow, int lastRow);
    void showCard(const PromptCard& card);

    CopilotPageContext m_context;
    CopilotComposerController m_composer { &m_context };
    CopilotConversationMenu m_menu { &m_context };
    CopilotReplyActions m_replies { &m_context };
    CopilotStarters m_starters { &m_context };
    QList<QMetaObject::Connection> m_storeConnections;
    QList<QMetaObject::Connection> m_appConnections;

    void openShare(const QString& text, const QString& cutNote);

    std::optional<QString> m_shareText;
    QString m_shareShown;
    QString m_shareNote;
    std::optional<PromptCard> m_previewCard;
    QVariant m_mediaPreview;
    SignInWatch m_signIn;
    bool m_started = false;
};
