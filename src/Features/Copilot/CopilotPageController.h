#pragma once

#include "Core/State/AppSection.h"
#include "Core/State/SignInWatch.h"
#include "Shared/APIModels/Copilot.h"
#include "Shared/APIModels/Gallery.h"

#include <QByteArray>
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

/// The logic of the assistant page: what the chat column shows, the
/// conversation menu with its rename and delete dialogs, the composer (send
/// rule, Return key, attachments), the reply actions and the sheets. One
/// controller per visit; the conversations live in the store. Work started by
/// an action acts on the store and carries on when the page has gone.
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

    // Composer.
    Q_PROPERTY(QString input READ input WRITE setInput NOTIFY inputChanged)
    Q_PROPERTY(bool editorFocused READ editorFocused WRITE setEditorFocused NOTIFY editorFocusedChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY composerChanged)
    Q_PROPERTY(bool showNewlineButton READ showNewlineButton NOTIFY composerChanged)
    Q_PROPERTY(int attachProcessing READ attachProcessing NOTIFY attachProcessingChanged)
    Q_PROPERTY(bool showAttachSheet READ showAttachSheet WRITE setShowAttachSheet NOTIFY showAttachSheetChanged)

    // The chat column.
    Q_PROPERTY(bool showLoginHint READ showLoginHint NOTIFY frameChanged)
    Q_PROPERTY(bool showBanner READ showBanner NOTIFY frameChanged)
    Q_PROPERTY(bool showStopButton READ showStopButton NOTIFY frameChanged)
    Q_PROPERTY(bool showStrip READ showStrip NOTIFY frameChanged)
    Q_PROPERTY(bool typingVisible READ typingVisible NOTIFY frameChanged)

    // Conversation menu and its dialogs.
    Q_PROPERTY(QString currentTitle READ currentTitle NOTIFY menuChanged)
    /// [{title, icon, op, destructive}] in menu order.
    Q_PROPERTY(QVariantList menuItems READ menuItems NOTIFY menuChanged)
    Q_PROPERTY(QString deleteTitle READ deleteTitle NOTIFY menuChanged)
    Q_PROPERTY(bool showRename READ showRename WRITE setShowRename NOTIFY showRenameChanged)
    Q_PROPERTY(QString renameText READ renameText WRITE setRenameText NOTIFY renameTextChanged)
    Q_PROPERTY(bool showDeleteCurrent READ showDeleteCurrent WRITE setShowDeleteCurrent NOTIFY showDeleteCurrentChanged)

    // Sheets.
    Q_PROPERTY(bool shareOpen READ shareOpen NOTIFY shareChanged)
    Q_PROPERTY(QString shareText READ shareText NOTIFY shareChanged)
    /// The prompt card shown large, or null.
    Q_PROPERTY(QVariant previewCard READ previewCardValue NOTIFY previewCardChanged)
    /// The media shown large (see CopilotCardKit::preview), or null.
    Q_PROPERTY(QVariant mediaPreview READ mediaPreview NOTIFY mediaPreviewChanged)

    // Empty state.
    Q_PROPERTY(QStringList starters READ starters CONSTANT)
    /// [{icon, title, subtitle, op}] of the quick-action tiles, in order.
    Q_PROPERTY(QVariantList quickActions READ quickActions CONSTANT)

public:
    static const QString placeholderText;
    static const QString repolishPrefix;
    static const QString wordDocumentType;
    static constexpr int maxPicturesPerPick = 3;
    static constexpr int documentPanelDelayMs = 250;

    explicit CopilotPageController(QObject* parent = nullptr);
    ~CopilotPageController() override;

    [[nodiscard]] CopilotStore* store() const { return m_store; }
    void setStore(CopilotStore* store);
    [[nodiscard]] AppState* appState() const { return m_appState; }
    void setAppState(AppState* appState);
    [[nodiscard]] CreateDraft* createDraft() const { return m_createDraft; }
    void setCreateDraft(CreateDraft* draft);
    [[nodiscard]] GenerationStore* genStore() const { return m_genStore; }
    void setGenStore(GenerationStore* store);

    [[nodiscard]] QString input() const { return m_input; }
    void setInput(const QString& input);
    [[nodiscard]] bool editorFocused() const { return m_editorFocused; }
    void setEditorFocused(bool focused);
    /// False while a round is sent or attachments upload; otherwise whether
    /// the trimmed text is non-empty (attachments alone are not a message).
    [[nodiscard]] bool canSend() const;
    [[nodiscard]] bool showNewlineButton() const;
    [[nodiscard]] int attachProcessing() const { return m_attachProcessing; }
    [[nodiscard]] bool showAttachSheet() const { return m_showAttachSheet; }
    void setShowAttachSheet(bool show);

    [[nodiscard]] bool showLoginHint() const;
    [[nodiscard]] bool showBanner() const;
    [[nodiscard]] bool showStopButton() const;
    [[nodiscard]] bool showStrip() const;
    [[nodiscard]] bool typingVisible() const;

    [[nodiscard]] QString currentTitle() const;
    [[nodiscard]] QVariantList menuItems() const;
    [[nodiscard]] QString deleteTitle() const;
    [[nodiscard]] bool showRename() const { return m_showRename; }
    void setShowRename(bool show);
    [[nodiscard]] QString renameText() const { return m_renameText; }
    void setRenameText(const QString& text);
    [[nodiscard]] bool showDeleteCurrent() const { return m_showDeleteCurrent; }
    void setShowDeleteCurrent(bool show);

    [[nodiscard]] bool shareOpen() const { return m_shareText.has_value(); }
    [[nodiscard]] QString shareText() const { return m_shareText.value_or(QString()); }
    [[nodiscard]] QVariant previewCardValue() const;
    [[nodiscard]] QVariant mediaPreview() const { return m_mediaPreview; }

    [[nodiscard]] static QStringList starters();
    [[nodiscard]] static QVariantList quickActions();
    /// The inspiration wall's cards of this visit (fetched on its first use).
    [[nodiscard]] const QList<PromptCard>& inspirationCards() const { return m_inspirationCards; }

    /// The window section of a path of the web site; none when the client has none.
    [[nodiscard]] static std::optional<AppSection> sectionForWebPath(const QString& path);
    /// What the document panel offers: PDF, Word and plain-text files only.
    [[nodiscard]] static QStringList documentNameFilters();
    /// The type a document is sent as, from its content (and name where the
    /// content alone cannot tell): PDF, the Word type, or plain text for any
    /// text file.
    [[nodiscard]] static QString documentMimeType(const QString& fileName, const QByteArray& data);
    /// The host (and port, when it is not the default) of the web site.
    [[nodiscard]] static QString webHost();

    // The page -----------------------------------------------------------------
    /// The page came on screen: the store's bootstrap.
    Q_INVOKABLE void start();

    // Composer -----------------------------------------------------------------
    /// The send button and Return: the text goes and the editor empties.
    Q_INVOKABLE void send();
    /// Sends `text` as a new user turn under the store's rules.
    Q_INVOKABLE void sendText(const QString& text);
    /// A Return key-down in the editor; true when it was taken (sent), false
    /// when the editor should insert its line break as usual.
    Q_INVOKABLE bool returnPressed(bool shift, bool composing, bool autoRepeat);
    /// "换行": one line feed at the end of the text.
    Q_INVOKABLE void appendNewline();
    Q_INVOKABLE void stop();
    /// "图片（最多 3 张）": the picture panel, then the pictures' preparation.
    Q_INVOKABLE void pickPictures();
    /// "文档…": closes the popover, then opens the document panel a moment later.
    Q_INVOKABLE void chooseDocument();
    Q_INVOKABLE void removeAttachment(const QString& id);
    /// A pending picture as a data URL for its chip; "" for none.
    Q_INVOKABLE QString attachmentImageUrl(const QString& id) const;

    /// Prepares picked picture bytes one at a time off the main thread and
    /// hands the good ones to the store; reports the failures.
    QCoro::Task<> processPhotoData(QList<QByteArray> pictures);
    /// Reads a chosen document and hands it to the store.
    QCoro::Task<> importDocument(QString path);

    // Menu -----------------------------------------------------------------------
    /// A menu item by its op: "new", "rename", "archive", "delete".
    Q_INVOKABLE void menuAction(const QString& op);
    /// "保存" of the rename alert.
    Q_INVOKABLE void saveRename();
    /// "删除" of the delete confirmation.
    Q_INVOKABLE void confirmDelete();
    Q_INVOKABLE void newConversation();

    // Rows and reply actions ----------------------------------------------------
    void handleAction(const CopilotAction& action);
    /// The action at `actionIndex` of the message with `messageId`.
    Q_INVOKABLE void handleActionOf(const QString& messageId, int actionIndex);
    Q_INVOKABLE void repolish(const QString& prompt);
    /// A ratio chosen on a draft card: the image draft takes prompt and ratio.
    Q_INVOKABLE void ratioChanged(const QString& prompt, const QString& ratio);
    /// "去创作台调整" of a draft card, with the ratio the card shows.
    Q_INVOKABLE void adjustInCreate(const QString& prompt, const QString& ratio);

    // Empty state ----------------------------------------------------------------
    /// A quick-action tile by its op: "prompt", "drama", "credits" send their
    /// text, "inspiration" shows the inspiration wall.
    Q_INVOKABLE void quickAction(const QString& op);
    /// A random library card in the preview sheet; the cards are fetched on
    /// the first use of the visit (and again while none came).
    Q_INVOKABLE void showInspiration();
    QCoro::Task<> runInspiration();
    /// "生成" on a draft card: a job with the image draft's engine.
    Q_INVOKABLE void generate(const QString& prompt, const QString& ratio);
    Q_INVOKABLE void retry();
    Q_INVOKABLE void copyText(const QString& text);
    Q_INVOKABLE void share(const QString& text);
    Q_INVOKABLE void transcribe(const QString& messageId, const QString& fileName);

    // Sheets ---------------------------------------------------------------------
    Q_INVOKABLE void closeShare();
    /// "分享消息文本": the text to the clipboard.
    Q_INVOKABLE void copyShareText();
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
    void inputChanged();
    void editorFocusedChanged();
    void composerChanged();
    void attachProcessingChanged();
    void showAttachSheetChanged();
    void frameChanged();
    void menuChanged();
    void showRenameChanged();
    void renameTextChanged();
    void showDeleteCurrentChanged();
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
    void setAttachProcessing(int count);
    void setSection(AppSection section);
    static QCoro::Task<> prepareAndAdd(
        QPointer<CopilotPageController> self, QPointer<CopilotStore> store, QList<QByteArray> pictures);
    static QCoro::Task<> openDocumentPanelLater(QPointer<CopilotPageController> self);
    QCoro::Task<> runPicturePanel();

    QPointer<CopilotStore> m_store;
    QPointer<AppState> m_appState;
    QPointer<CreateDraft> m_createDraft;
    QPointer<GenerationStore> m_genStore;
    QList<QMetaObject::Connection> m_storeConnections;
    QList<QMetaObject::Connection> m_appConnections;

    QString m_input;
    bool m_editorFocused = false;
    int m_attachProcessing = 0;
    bool m_showAttachSheet = false;
    bool m_showRename = false;
    QString m_renameText;
    bool m_showDeleteCurrent = false;
    std::optional<QString> m_shareText;
    std::optional<PromptCard> m_previewCard;
    QList<PromptCard> m_inspirationCards;
    bool m_inspirationFetching = false;
    QVariant m_mediaPreview;
    SignInWatch m_signIn;
    bool m_started = false;
};

/// What a message row shows, as pure functions (a singleton for the rows).
class CopilotRowKit : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    /// "system" only for exactly "system", "user" only for exactly "user",
    /// "assistant" for everything else.
    Q_INVOKABLE static QString layoutOf(const QString& role);
    /// The own-model label shows for exactly "byok".
    Q_INVOKABLE static bool showsEngineLabel(const QVariant& engineVia);
    /// The context menu: [{title, icon, op}], "copy", "transcribe", "retry", "share".
    Q_INVOKABLE static QVariantList menuEntries(bool canRetry, bool canTranscribe);
    /// The caret's opacity at `seconds` since 1970: 0.15 in odd half seconds.
    Q_INVOKABLE static double cursorOpacity(double seconds, bool reduceMotion);
    /// The lit dot at `seconds` since 1970 (0 to 2), -1 with reduce motion.
    Q_INVOKABLE static int activeDot(double seconds, bool reduceMotion);
    /// Seconds since 1970 on the shared clock.
    Q_INVOKABLE static double nowSeconds();
};
