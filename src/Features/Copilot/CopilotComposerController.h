#pragma once

#include "Features/Copilot/CopilotPageContext.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

/// The assistant page's composer: the text being written, the send rule,
/// the Return key, and the pictures and documents added to the next message.
class CopilotComposerController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the assistant page's controller")

    Q_PROPERTY(QString input READ input WRITE setInput NOTIFY inputChanged)
    Q_PROPERTY(QString shownInput READ shownInput NOTIFY inputChanged)
    Q_PROPERTY(bool hasInput READ hasInput NOTIFY inputChanged)
    Q_PROPERTY(QString hiddenNote READ hiddenNote NOTIFY inputChanged)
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
    /// The most of a text the editor holds: laying out more would stall the
    /// window, and the five lines it shows take a few hundred.
    static constexpr qsizetype shownChars = 10000;

    explicit CopilotComposerController(const CopilotPageContext* context, QObject* parent = nullptr);

    /// The whole text, as it is sent.
    [[nodiscard]] QString input() const { return m_input; }
    void setInput(const QString& input);
    /// What the editor holds: the whole text, or its beginning when the text
    /// is longer than `shownChars`; the rest is kept and sent with it.
    [[nodiscard]] QString shownInput() const { return m_input.first(m_shownLength); }
    [[nodiscard]] bool hasInput() const { return !m_input.isEmpty(); }
    /// Under the editor while part of the text is not shown: how much, and
    /// that it is sent too; empty otherwise.
    [[nodiscard]] QString hiddenNote() const;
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
    /// The editor's text changed (typing): it is the shown beginning, the
    /// rest stays behind it.
    Q_INVOKABLE void editorEdited(const QString& shown);
    /// A paste over the editor's selection, read from the clipboard (or the
    /// primary selection, a middle click's) here so that a long text never
    /// passes through the editor whole. False when the editor should paste it
    /// itself (short, and all of the text shown); true when taken: the text
    /// changed (`cursorPlaced` follows) or it was refused as too long to
    /// send, with a word, and stayed as it was.
    Q_INVOKABLE bool paste(int selectionStart, int selectionEnd, bool primarySelection = false);
    /// The note's "清除": the whole text goes, shown or not.
    Q_INVOKABLE void clearInput();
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

Q_SIGNALS:
    void inputChanged();
    /// After a paste taken here: where the editor's cursor goes.
    void cursorPlaced(int position);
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
    /// `input`, of which the editor shows as much as it can lay out quickly.
    void replaceInput(QString input);
    /// `input`, of which the editor holds the first `shownLength`; the rest
    /// has `hiddenChars` characters (typing leaves the rest, and its count, as they were).
    void keepInput(QString input, qsizetype shownLength, qsizetype hiddenChars);

    QString m_input;
    /// How much of `m_input`, from its start, the editor holds.
    qsizetype m_shownLength = 0;
    /// Characters of `m_input` after the shown part.
    qsizetype m_hiddenChars = 0;
    bool m_editorFocused = false;
    int m_attachProcessing = 0;
    bool m_showAttachSheet = false;
};
