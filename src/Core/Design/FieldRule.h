#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringView>
#include <QtQml/qqmlregistration.h>

/// How much of a paste a text field takes, so that a long one is never laid
/// out whole. A field that cuts its text to a limit as it changes takes the
/// part of a paste that fits and says so; any other takes a paste whole up to
/// its ceiling and refuses one beyond it at once, with words that say which
/// limit it met and that nothing was pasted. Counted in user-perceived
/// characters. The default rule limits nothing.
class FieldRule
{
    Q_GADGET
    QML_VALUE_TYPE(fieldRule)

public:
    /// Taken by the field as it would take it, cut here, or refused here
    /// (nothing pasted); `Nothing` is a paste into a field that has no room.
    enum class Outcome { Field, Cut, Refused, Nothing };
    struct Decision {
        Outcome outcome = Outcome::Field;
        /// What goes in place of the selection when cut.
        QString piece;
        /// What the user is told (empty: nothing); an error unless cut.
        QString words;
    };

    FieldRule() = default;

    /// A field whose text is cut to its first `limit` characters as it
    /// changes: a paste is cut to what fits, and typing at the limit is
    /// refused, as a field with a maximum length does.
    [[nodiscard]] static FieldRule cutAt(int limit);
    /// A field whose text (`subject`, as the submit's words name it) is
    /// refused at submit beyond `limit` characters. A paste that makes it up
    /// to twice as long is still taken: the user may want to trim it there.
    /// Beyond the limit a paste must also be cheap to draw (characters the
    /// window has to draw anew and colour emoji cost far more than their
    /// count); beyond twice the limit, trimming would throw away more than it
    /// keeps, and the paste is refused.
    [[nodiscard]] static FieldRule checkedAtSubmit(int limit, const QString& subject);
    /// A field with no limit of its own: a paste that makes it longer than
    /// `limit` characters is refused with words that name the limit. With a
    /// `layoutCeiling`, for a field that lays out all it holds at every key,
    /// so is a paste whose pictographs (colour emoji, see DrawCost) make the
    /// text's layout cost more than that.
    [[nodiscard]] static FieldRule holding(int limit, qsizetype layoutCeiling = 0);
    /// A field with no limit at all: only a paste longer than `limit`
    /// characters by itself is refused, however long the field already is.
    [[nodiscard]] static FieldRule pastesUpTo(int limit);

    /// The most characters a paste may leave in the field, or bring, for a
    /// rule of pastes alone (0: no limit).
    [[nodiscard]] int ceiling() const { return m_ceiling; }
    /// Whether typing at the limit is refused (the field cuts its text).
    [[nodiscard]] bool cuts() const { return m_kind == Kind::Cut; }

    /// What a paste of `pasted` over `text`'s characters from `start` to `end`
    /// (an ordered range within it) comes to.
    [[nodiscard]] Decision decide(QStringView text, qsizetype start, qsizetype end, QStringView pasted) const;

    /// What drawing `text` costs the window, in plain characters: its layout
    /// (DrawCost::layoutCost), and the first drawing of each distinct
    /// character (DrawCost::firstDrawCost, a Chinese character's taken as a
    /// dozen plain ones), as it may be the first of its kind the window draws.
    [[nodiscard]] static qsizetype drawCost(QStringView text);

    /// Where to cut `text` so that each piece holds at most `newGlyphs`
    /// distinct characters not met in an earlier piece, a pictograph counting
    /// as several (each cut at a character's boundary): the ends of the
    /// pieces, the last the text's end.
    [[nodiscard]] static QList<qsizetype> piecesOfNewGlyphs(QStringView text, qsizetype newGlyphs);

    bool operator==(const FieldRule&) const = default;

private:
    enum class Kind { None, Cut, Submit, Whole, Paste };

    [[nodiscard]] static FieldRule make(Kind kind, int limit, int ceiling, const QString& subject = {});
    /// Whether a paste of `pasted` over `text` from `start` to `end` brings
    /// pictographs that take the text's layout cost past `m_layoutCeiling`.
    [[nodiscard]] bool overLayoutCeiling(QStringView text, qsizetype start, qsizetype end, QStringView pasted) const;

    Kind m_kind = Kind::None;
    int m_ceiling = 0;
    int m_limit = 0;
    qsizetype m_layoutCeiling = 0;
    QString m_subject;
};

/// The rules of fields with no limit of their own, from QML: `FieldRules.line`
/// for a one-line entry (a name, a title, a code, a password, a search),
/// `FieldRules.passage` for a free text or a key (in an editor that holds
/// only what it draws quickly: see EditorText), `FieldRules.unlimited` for a
/// text with no limit at all.
class FieldRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(FieldRule line READ line CONSTANT)
    Q_PROPERTY(FieldRule passage READ passage CONSTANT)
    Q_PROPERTY(FieldRule unlimited READ unlimited CONSTANT)

public:
    /// Far more than any name, code or password, and cheap to lay out on one line.
    static constexpr int lineLimit = 256;
    /// A one-line entry lays out all it holds at every key: no more than an
    /// editor lays out of a long text (EditorText::shownCost), some hundred
    /// colour emoji.
    static constexpr qsizetype lineLayoutCeiling = 10000;
    /// As long as the longest prompt the service takes.
    static constexpr int passageLimit = 4000;

    using QObject::QObject;

    [[nodiscard]] static FieldRule line() { return FieldRule::holding(lineLimit, lineLayoutCeiling); }
    [[nodiscard]] static FieldRule passage() { return FieldRule::holding(passageLimit); }
    [[nodiscard]] static FieldRule unlimited() { return FieldRule::pastesUpTo(passageLimit); }
};
