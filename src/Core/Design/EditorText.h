#pragma once

#include "Core/Design/FieldRule.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class QKeyEvent;
class QTextDocument;

/// The whole text of an editor that may hold only its end: drawing a long
/// text (or one of emoji, or of characters the window has not drawn yet)
/// would stall the window, so the editor is given as much of the end as it
/// draws quickly (`shownCost`, see DrawCost::drawLimit), and the part before
/// is kept here, counted in a note under the editor, and used with the rest.
/// The editor's keys reach that part: select-all selects it too, copy and
/// cut take it, typing or deleting over such a selection replaces it, and
/// undo and redo reach the changes made here. A paste is read here, so that
/// a long text never passes through the editor whole, and judged by the
/// paste rule over the whole text: refused, cut, or taken; typing is judged
/// by that rule over the whole text too (FieldPaste).
///
/// The editor is a text area (a TextEdit) or a one-line field (a
/// TextInput), whose pastes come without line breaks.
///
/// An owner keeps one per editor and hands it the editor (`watchEditor`),
/// whose pastes it then takes; the editor's text follows from here.
class EditorText : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the controller of an editor")

    Q_PROPERTY(QString input READ input WRITE setInput NOTIFY inputChanged)
    Q_PROPERTY(QString shownInput READ shownInput NOTIFY inputChanged)
    Q_PROPERTY(bool hasInput READ hasInput NOTIFY inputChanged)
    Q_PROPERTY(QString hiddenNote READ hiddenNote NOTIFY hiddenNoteChanged)
    /// How a paste or a typed key is judged over the whole text (by default
    /// nothing is refused or cut).
    Q_PROPERTY(FieldRule pasteRule READ pasteRule WRITE setPasteRule NOTIFY pasteRuleChanged)

public:
    /// The most of a text the editor holds, in units of drawing cost
    /// (DrawCost::drawLimit: an emoji, or a character not drawn yet, costs
    /// far more than a Chinese character drawn before): drawing more would
    /// stall the window, and the lines an editor shows take a few hundred
    /// characters.
    static constexpr qsizetype shownCost = 10000;
    /// The most characters the states kept for undo and redo hold together:
    /// a few of the longest texts.
    static constexpr qsizetype historyChars = qsizetype(8) << 20;
    /// The most states kept for undo and redo, each.
    static constexpr qsizetype historySteps = 20;

    /// Where `after` differs from `before`: the units the two share at their
    /// start and at their end, never half of a surrogate pair. What stands
    /// between is what an edit or a paste put in.
    struct Change {
        qsizetype start = 0;
        qsizetype tail = 0;
    };
    [[nodiscard]] static Change changeBetween(QStringView before, QStringView after);

    /// Whether a paste that would make the text `text` is refused (and the
    /// user told why); the text then stays as it was.
    using PasteRefusal = std::function<bool(const QString& text)>;

    /// The note says what becomes of the unshown part: `unshownUse`
    /// ("发送时一并发出").
    explicit EditorText(const QString& unshownUse, QObject* parent = nullptr);

    /// Pastes that `refusal` refuses stay out; by default none is.
    void refusePastes(PasteRefusal refusal) { m_refusal = std::move(refusal); }

    /// The text is a web address, which never holds white space: a paste's
    /// lines are joined without it (an address copied where it was wrapped
    /// over two lines), the white space at their ends dropped, and a paste
    /// with white space inside a line is refused, saying why
    /// (`addressSpaceRefusal`).
    void pastesAnAddress() { m_address = true; }
    static const QString addressSpaceRefusal;
    /// `text` as one address by that rule; false (and `text` as it was) when
    /// white space stays inside a line.
    static bool joinAddress(QString& text);

    [[nodiscard]] FieldRule pasteRule() const { return m_pasteRule; }
    void setPasteRule(const FieldRule& rule);

    /// The whole text, as it is used.
    [[nodiscard]] QString input() const { return m_input; }
    /// A new text, undoably; the editor shows its end, the cursor there.
    void setInput(const QString& input);
    /// A new text that starts the editing afresh: nothing to undo back to
    /// (the text of a draft the editor now shows, say).
    void resetInput(const QString& input);
    /// What the editor holds: the whole text, or, when drawing it all would
    /// cost more than `shownCost`, its end (where the cursor is after a
    /// paste, and where typing goes on); the part before the end is kept
    /// and used with it.
    [[nodiscard]] QString shownInput() const { return m_input.sliced(m_shownStart); }
    /// Where the shown part begins in the whole text.
    [[nodiscard]] qsizetype shownStart() const { return m_shownStart; }
    [[nodiscard]] bool hasInput() const { return !m_input.isEmpty(); }
    /// Whether the text holds anything but white space, without copying it
    /// (as trimming megabytes at every change would).
    [[nodiscard]] bool hasWords() const;
    /// Under the editor while part of the text is not shown: how much, and
    /// what becomes of it (or, while the editor's selection reaches it,
    /// that it is selected); empty otherwise.
    [[nodiscard]] QString hiddenNote() const;

    /// The whole text goes, and with it what could be undone (it was sent).
    QString takeInput();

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
    /// The editor (a TextEdit) that shows this text: its text and cursor
    /// follow from here, its edits and selection are followed, its editing
    /// keys reach the unshown rest, and its pastes are taken here (`paste`).
    Q_INVOKABLE void watchEditor(QQuickItem* editor);
    /// Copy or cut of the editor's selection when it reaches the unshown
    /// rest: the whole selected text goes to the clipboard. False when the
    /// selection is the editor's alone (it copies it itself).
    Q_INVOKABLE bool copySelection(int selectionStart, int selectionEnd, bool cut);
    /// Undo and redo of the changes made here (a paste, a cut or deletion
    /// that took the unshown rest, a new line, clearing); the editor's own
    /// edits since the last of them are the editor's to undo. False when
    /// there is nothing to undo or redo.
    Q_INVOKABLE bool undo();
    Q_INVOKABLE bool redo();
    /// A paste over the editor's selection, read from the clipboard (or the
    /// primary selection, a middle click's), judged by the paste rule. False
    /// when the editor should paste it itself (all of the text shown, and the
    /// result quick to lay out: FieldPaste puts it in by the same rule, what
    /// it has not drawn yet over a few frames); true when taken: the text
    /// changed (`cursorPlaced` follows) or it was refused, and stayed as it was.
    Q_INVOKABLE bool paste(int selectionStart, int selectionEnd, bool primarySelection = false);
    /// The whole text goes, shown or not (undoable).
    Q_INVOKABLE void clearInput();
    /// One line feed at the end of the text, shown there.
    Q_INVOKABLE void appendNewline();

    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    void inputChanged();
    void hiddenNoteChanged();
    void pasteRuleChanged();
    /// After a change made here: where the editor's cursor goes.
    void cursorPlaced(int position);

private Q_SLOTS:
    void followEditorSelection();
    void followEditorText();

private:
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

    /// `input`, of which the editor shows as much of its end as it can draw
    /// quickly; its cursor goes to `cursor`, or where it is shown next.
    void placeInput(QString input, qsizetype cursor);
    /// `input`, of which the editor holds all from `shownStart`; the part
    /// before has `hiddenChars` characters (typing leaves it, and its count,
    /// as they were).
    void keepInput(QString input, qsizetype shownStart, qsizetype hiddenChars);
    /// A change made here is about to replace the text: the text as it is
    /// goes on the undo stack, and what was undone can no longer be redone.
    void remember(qsizetype cursor);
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
    /// The editor's own undo or redo of its own edits.
    void stepEditor(const char* step);
    /// The editor holds the shown part.
    void showInEditor();
    /// Whether the editor is a one-line field.
    [[nodiscard]] bool oneLine() const;
    /// The editor's own undo history goes: a one-line field has no count of
    /// its steps to keep apart from the changes made here.
    void clearLineHistory();

    const QString m_unshownUse;
    PasteRefusal m_refusal;
    bool m_address = false;
    FieldRule m_pasteRule;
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
    /// The texts from before each of the editor's own undos, the latest
    /// first: its redo steps, which a change made here would drop.
    QList<Draft> m_editorRedo;
    /// The editor steps through its own history: its text changes are no edit.
    bool m_editorStepping = false;
    QPointer<QQuickItem> m_editor;
    int m_editorSteps = 0;
    /// The editor's text is being set here: its change is no edit.
    bool m_settingEditor = false;
};
