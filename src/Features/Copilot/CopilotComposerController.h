#pragma once

#include "Features/Copilot/CopilotPageContext.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include <QCoro/QCoroTask>

class QKeyEvent;
class QTextDocument;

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
    Q_PROPERTY(QString hiddenNote READ hiddenNote NOTIFY hiddenNoteChanged)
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
    /// The most of a text the editor holds, in units of drawing cost
    /// (CopilotRowKit::drawLimit: an emoji, or a character not drawn yet,
    /// costs far more than a Chinese character drawn before): drawing more
    /// would stall the window, and the five lines it shows take a few
    /// hundred characters.
    static constexpr qsizetype shownCost = 10000;
    /// The most characters the states kept for undo and redo hold together:
    /// a few texts of the longest that can be sent.
    static constexpr qsizetype historyChars = qsizetype(8) << 20;
    /// The most states kept for undo and redo, each.
    static constexpr qsizetype historySteps = 20;

    explicit CopilotComposerController(const CopilotPageContext* context, QObject* parent = nullptr);

    /// The whole text, as it is sent.
    [[nodiscard]] QString input() const { return m_input; }
    void setInput(const QString& input);
    /// What the editor holds: the whole text, or, when drawing it all would
    /// cost more than `shownCost`, its end (where the cursor is after a
    /// paste, and where typing goes on); the part before the end is kept
    /// and sent with it.
    [[nodiscard]] QString shownInput() const { return m_input.sliced(m_shownStart); }
    /// Where the shown part begins in the whole text.
    [[nodiscard]] qsizetype shownStart() const { return m_shownStart; }
    [[nodiscard]] bool hasInput() const { return !m_input.isEmpty(); }
    /// Under the editor while part of the text is not shown: how much, and
    /// that it is sent too (or, while the editor's selection reaches it,
    /// that it is selected); empty otherwise.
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
    /// The editor's text changed (typing): it is the shown part, the rest
    /// stays before it, unless the edit replaced a selection that reached
    /// the unshown rest (`editorWillChange`): then the rest went with it.
    Q_INVOKABLE void editorEdited(const QString& shown);
    /// The editor's selection, in its own text, before an input that may
    /// change the text (the watched editor's keys and input method).
    Q_INVOKABLE void editorWillChange(int selectionStart, int selectionEnd);
    /// The editor's selection moved. A selection from the start of the
    /// shown part selects the unshown rest too, and the note says so, once
    /// the user extended it over that part (`extendSelectionOverUnshown`)
    /// and until it leaves that start.
    Q_INVOKABLE void editorSelected(int selectionStart, int selectionEnd);
    /// The user extended the editor's selection over the unshown rest:
    /// select-all, select to the text's start, or a key that selects further
    /// back while the selection begins, its cursor too, at the shown part's
    /// start. Selecting up to that start alone (the first shown word) does not.
    Q_INVOKABLE void extendSelectionOverUnshown();
    /// The editor whose keys reach the unshown rest: select-all selects it
    /// too, copy and cut take it, typing or deleting over such a selection
    /// replaces it; undo and redo reach the changes made here.
    Q_INVOKABLE void watchEditor(QQuickItem* editor);
    /// Copy or cut of the editor's selection when it reaches the unshown
    /// rest: the whole selected text goes to the clipboard. False when the
    /// selection is the editor's alone (it copies it itself).
    Q_INVOKABLE bool copySelection(int selectionStart, int selectionEnd, bool cut);
    /// Undo and redo of the changes made here (a paste, a cut or deletion
    /// that took the unshown rest, "换行", "清除"); the editor's own edits
    /// since the last of them are the editor's to undo. False when there is
    /// nothing to undo or redo.
    Q_INVOKABLE bool undo();
    Q_INVOKABLE bool redo();
    /// A paste over the editor's selection, read from the clipboard (or the
    /// primary selection, a middle click's) here so that a long text never
    /// passes through the editor whole. False when the editor should paste it
    /// itself (short, and all of the text shown); true when taken: the text
    /// changed (`cursorPlaced` follows) or it was refused as too long to
    /// send, with a word, and stayed as it was.
    Q_INVOKABLE bool paste(int selectionStart, int selectionEnd, bool primarySelection = false);
    /// The note's "清除": the whole text goes, shown or not (undoable).
    Q_INVOKABLE void clearInput();
    /// "换行": one line feed at the end of the text, shown there.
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

    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    void inputChanged();
    void hiddenNoteChanged();
    /// After a change made here: where the editor's cursor goes.
    void cursorPlaced(int position);
    void editorFocusedChanged();
    /// The send rule or the newline button may have changed.
    void composerChanged();
    void attachProcessingChanged();
    void showAttachSheetChanged();

private Q_SLOTS:
    void followEditorSelection();

private:
    void setAttachProcessing(int count);
    static QCoro::Task<> prepareAndAdd(
        QPointer<CopilotComposerController> self, QPointer<CopilotStore> store, QList<QByteArray> pictures);
    static QCoro::Task<> openDocumentPanelLater(QPointer<CopilotComposerController> self);
    QCoro::Task<> runPicturePanel();

    /// A whole text and where its cursor stood, for undo and redo.
    struct Draft {
        QString text;
        qsizetype cursor = 0;
    };
    /// A range of the whole text.
    struct Span {
        qsizetype start = 0;
        qsizetype end = 0;
    };

    /// `input`, of which the editor shows as much of its end as it can lay
    /// out quickly; its cursor goes to `cursor`, or where it is shown next.
    void placeInput(QString input, qsizetype cursor);
    /// `input`, of which the editor holds all from `shownStart`; the part
    /// before has `hiddenChars` characters (typing leaves it, and its count,
    /// as they were).
    void keepInput(QString input, qsizetype shownStart, qsizetype hiddenChars);
    /// A change made here is about to replace the text: the text as it is
    /// goes on the undo stack, and what was undone can no longer be redone.
    void remember(qsizetype cursor);
    void forgetHistory();
    /// Drops the oldest states of `stack` beyond `historySteps`, or while
    /// both stacks hold more than `historyChars`.
    void trimHistory(QList<Draft>& stack);
    /// The editor's selection, ordered and within what it holds.
    [[nodiscard]] Span editorSpan(qsizetype selectionStart, qsizetype selectionEnd) const;
    /// An editor's selection as a range of the whole text: one from the
    /// shown part's start runs on from the text's start.
    [[nodiscard]] Span wholeSpan(Span selection) const;
    /// Whether the editor's selection runs on over the unshown part.
    [[nodiscard]] bool runsOn(Span selection) const;
    /// The note follows whether the editor's `selection` runs on.
    void followSelection(Span selection);
    /// Whether `event` extends the editor's selection over the unshown part.
    [[nodiscard]] bool extendsOverUnshown(const QKeyEvent* event, int selectionStart, int selectionEnd) const;
    [[nodiscard]] qsizetype editorCursor() const;
    /// The editor's undo history as it stands after a change made here:
    /// its steps beyond it are its own edits, undone by the editor.
    void markEditorHistory();
    [[nodiscard]] QTextDocument* editorDocument() const;
    bool editorKeyPressed(const QKeyEvent* event);

    const CopilotPageContext* m_context;
    QString m_input;
    /// Where the part of `m_input` that the editor holds, its end, begins.
    qsizetype m_shownStart = 0;
    /// Characters of `m_input` before the shown part.
    qsizetype m_hiddenChars = 0;
    /// The editor's selection (in its text) before the input being handled.
    std::optional<Span> m_selectionBefore;
    /// Whether that selection ran on over the unshown rest.
    bool m_selectionBeforeRunsOn = false;
    /// Whether the editor's selection reaches the unshown rest.
    bool m_selectionRunsOn = false;
    /// Whether the user extended the selection over the unshown rest.
    bool m_reachesUnshown = false;
    QList<Draft> m_undo;
    QList<Draft> m_redo;
    QPointer<QQuickItem> m_editor;
    int m_editorSteps = 0;
    bool m_editorFocused = false;
    int m_attachProcessing = 0;
    bool m_showAttachSheet = false;
};
