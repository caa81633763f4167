#pragma once

#include "Core/Design/FieldRule.h"

#include <QClipboard>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class QInputMethodEvent;
class QKeyEvent;
class QQuickItem;

/// Pastes into a text field (a TextInput or TextEdit, or a control made of
/// one) by its rule, one line in QML: `FieldPaste.rule: form.titleRule`. The
/// key sequence of a paste (Ctrl+V, Shift+Insert) and a middle click (the
/// primary selection) are caught before the field sees them and the text is
/// read here, so that a long one is never laid out whole: a paste the rule
/// lets through is the field's own (its undo as usual), a cut one is put in
/// place of the selection as one step of the field's undo, and a refused one
/// leaves the field as it was and tells why in a toast. A text area takes a
/// paste of many characters it has not drawn yet over several frames (one
/// step of its undo), the rest put in place at once by any act of the user.
/// A one-line field takes the line breaks inside a paste as spaces and drops
/// those at its ends: it would keep them unseen and send them. A field whose
/// rule cuts refuses any key whose text does not fit (a letter, a tab, a new
/// line, an emoji), and commits only the part of an input method's text that
/// does, as a field with a maximum length does.
///
/// An owner with a paste of its own (an editor's `EditorText`) takes the
/// field's pastes instead (`takePastesBy`), and may keep more text than the
/// field holds: typing is then judged over that whole text. A paste it did
/// not take is the field's, by the rule (a text area's still over several
/// frames where it brings many characters not drawn yet).
class FieldPaste : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("FieldPaste is set on a text field")
    QML_ATTACHED(FieldPaste)
    Q_PROPERTY(FieldRule rule READ rule WRITE setRule NOTIFY ruleChanged)

public:
    /// Reads the text of the clipboard or the primary selection.
    using Reader = std::function<QString(QClipboard::Mode)>;

    explicit FieldPaste(QObject* field);
    static FieldPaste* qmlAttachedProperties(QObject* field);

    [[nodiscard]] FieldRule rule() const { return m_rule; }
    void setRule(const FieldRule& rule);
    /// Takes a paste over the field's characters from `start` to `end`, of
    /// the primary selection when asked: true when it took it.
    using Taker = std::function<bool(int start, int end, bool primarySelection)>;
    /// The whole text an owner keeps of the field, and the field's selection
    /// as a range of it.
    struct Whole {
        QString text;
        qsizetype start = 0;
        qsizetype end = 0;
    };
    using WholeText = std::function<Whole(int selectionStart, int selectionEnd)>;
    /// The field of `item`'s pastes (made when it has none yet).
    [[nodiscard]] static FieldPaste* of(QQuickItem* item);
    /// `owner` takes the field's pastes by `take`, before the field's rule;
    /// `whole`, when given, tells the whole text it keeps of the field.
    void takePastesBy(const QObject* owner, Taker take, WholeText whole = {});
    /// `owner` no longer takes the field's pastes, unless another took them over.
    void stopTakingPastes(const QObject* owner);
    /// Whether an owner takes the field's pastes.
    [[nodiscard]] bool pastesTaken() const { return bool(m_taker); }

    /// A paste over the field's characters from `start` to `end` (either
    /// order), of the primary selection when asked: true when it was taken
    /// here (cut, refused, or by its taker), false when the field should paste.
    bool paste(int start, int end, bool primarySelection);

    /// Where pastes are read from; null for the system's clipboard. Platforms
    /// without a primary selection (and the tests' offscreen one) need a
    /// stand-in to show a middle click's paste.
    static void useReader(Reader reader);
    /// The text a paste would take, read where pastes are read from.
    [[nodiscard]] static QString read(QClipboard::Mode mode);

    /// A text area's paste goes in with at most this many distinct characters a frame.
    static constexpr qsizetype newGlyphsPerFrame = 250;

    /// The line breaks of `text` (CR, LF, a line or paragraph separator) go:
    /// those at its ends are dropped (a copied line often ends in one), each
    /// run of them inside becomes one space; whether there was one.
    static bool joinLines(QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    void ruleChanged();

private:
    [[nodiscard]] bool editable() const;
    [[nodiscard]] bool oneLine() const;
    /// What the field would insert for `key`; empty for none.
    [[nodiscard]] QString typedText(const QKeyEvent* key) const;
    /// What `typed` over the field's selection comes to.
    [[nodiscard]] FieldRule::Decision decideTyped(const QString& typed) const;
    /// What `pasted` over the field's characters from `start` to `end` comes
    /// to, over the whole text its owner keeps.
    [[nodiscard]] FieldRule::Decision decide(int start, int end, const QString& pasted) const;
    /// An input method's text that does not fit: what fits goes in; true when handled here.
    bool commitAtLimit(QInputMethodEvent* event);
    /// Puts `text` in place of the characters from `start` to `end` piece by
    /// piece (ending at `ends`), one piece a frame.
    void spread(int start, int end, QString text, QList<qsizetype> ends);
    void nextPiece();
    /// The rest of a spread paste, at once.
    void finishSpread();
    void stopSpread();
    void insertJoined(int at, const QString& piece);
    [[nodiscard]] int positionAt(QPointF point) const;
    void replace(int start, int end, const QString& piece);

    QPointer<QQuickItem> m_field;
    FieldRule m_rule;
    const QObject* m_takerOwner = nullptr;
    Taker m_taker;
    WholeText m_whole;
    // The release of a middle click whose press was taken here is not the field's.
    bool m_middleTaken = false;
    // The fitted commit sent on to the field is the field's.
    bool m_committing = false;
    /// A paste going in over several frames.
    struct Spread {
        QString text;
        QList<qsizetype> ends;
        qsizetype next = 0; ///< the piece to put in next
        int at = 0; ///< where it goes
        int length = 0; ///< the field's length after the last piece
    };
    std::optional<Spread> m_spread;
};
