#pragma once

#include "Core/Design/EditorText.h"
#include "Features/Copilot/CopilotPageContext.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

/// The assistant page's composer: the text being written (as much of a long
/// one shown as the editor draws quickly, see EditorText), the send rule,
/// the Return key, and the pictures and documents added to the next message.
class CopilotComposerController : public EditorText
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the assistant page's controller")

    Q_PROPERTY(bool editorFocused READ editorFocused WRITE setEditorFocused NOTIFY editorFocusedChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY composerChanged)
    Q_PROPERTY(bool showNewlineButton READ showNewlineButton NOTIFY composerChanged)
    Q_PROPERTY(int attachProcessing READ attachProcessing NOTIFY attachProcessingChanged)
    Q_PROPERTY(bool showAttachSheet READ showAttachSheet WRITE setShowAttachSheet NOTIFY showAttachSheetChanged)

public:
    static const QString placeholderText;
    static const QString wordDocumentType;
    static constexpr int maxPicturesPerPick = 3;
    static constexpr int documentPanelDelayMs = 250;
    explicit CopilotComposerController(const CopilotPageContext* context, QObject* parent = nullptr);

    [[nodiscard]] bool editorFocused() const { return m_editorFocused; }
    void setEditorFocused(bool focused);
    /// False while a round is sent or attachments upload; otherwise whether
    /// the trimmed text is non-empty (attachments alone are not a message).
    [[nodiscard]] bool canSend() const;
    [[nodiscard]] bool showNewlineButton() const;
    [[nodiscard]] int attachProcessing() const { return m_attachProcessing; }
    [[nodiscard]] bool showAttachSheet() const { return m_showAttachSheet; }
    void setShowAttachSheet(bool show);

    /// What the document panel offers: PDF, Word and plain-text files only.
    [[nodiscard]] static QStringList documentNameFilters();
    /// The type a document is sent as, from its content (and name where the
    /// content alone cannot tell): PDF, the Word type, or plain text for any
    /// text file.
    [[nodiscard]] static QString documentMimeType(const QString& fileName, const QByteArray& data);

    /// The send button and Return: the text goes and the editor empties. A
    /// text too long to send stays, with a word why (`CopilotRounds`).
    Q_INVOKABLE void send();
    /// Sends `text` as a new user turn under the store's rules.
    Q_INVOKABLE void sendText(const QString& text);
    /// A Return key-down in the editor; true when it was taken (sent), false
    /// when the editor should insert its line break as usual.
    Q_INVOKABLE bool returnPressed(bool shift, bool composing, bool autoRepeat);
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

Q_SIGNALS:
    void editorFocusedChanged();
    /// The send rule or the newline button may have changed.
    void composerChanged();
    void attachProcessingChanged();
    void showAttachSheetChanged();

private:
    void setAttachProcessing(int count);
    static QCoro::Task<> prepareAndAdd(
        QPointer<CopilotComposerController> self, QPointer<CopilotStore> store, QList<QByteArray> pictures);
    static QCoro::Task<> openDocumentPanelLater(QPointer<CopilotComposerController> self);
    QCoro::Task<> runPicturePanel();

    const CopilotPageContext* m_context;
    bool m_editorFocused = false;
    int m_attachProcessing = 0;
    bool m_showAttachSheet = false;
};
