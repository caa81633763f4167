#pragma once

#include <QObject>
#include <QString>
#include <QStringView>
#include <QtQml/qqmlregistration.h>

/// How much of a paste a text field takes, so that a long one is never laid
/// out whole. A field that cuts its text to a limit as it changes takes the
/// part of a paste that fits; any other takes a paste whole up to a line and
/// refuses one beyond it at once, with its own words. Counted in
/// user-perceived characters. The default rule limits nothing.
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
    };

    FieldRule() = default;

    /// A field whose text is cut to its first `limit` characters as it changes.
    [[nodiscard]] static FieldRule cutAt(int limit);
    /// A field whose text is refused at submit beyond `limit` characters with
    /// `overLimitText`. A paste that makes it up to twice as long is still
    /// taken: the user may want to trim it there, and the field then lays out
    /// at most twice what it could send. Beyond that, trimming would throw away
    /// more than it keeps, and the paste is refused with the submit's words.
    [[nodiscard]] static FieldRule checkedAtSubmit(int limit, const QString& overLimitText);
    /// A field with no limit of its own: a paste that makes it longer than
    /// `limit` characters is refused with words that name the limit.
    [[nodiscard]] static FieldRule holding(int limit);

    /// The most characters a paste may leave in the field (0: no limit).
    [[nodiscard]] int line() const { return m_line; }
    [[nodiscard]] bool cuts() const { return m_cuts; }
    [[nodiscard]] QString overLimitText() const { return m_overLimitText; }

    /// What a paste of `pasted` over `text`'s characters from `start` to `end`
    /// (an ordered range within it) comes to.
    [[nodiscard]] Decision decide(QStringView text, qsizetype start, qsizetype end, QStringView pasted) const;

    bool operator==(const FieldRule&) const = default;

private:
    int m_line = 0;
    bool m_cuts = false;
    QString m_overLimitText;
};

/// The rules of fields with no limit of their own, from QML: `FieldRules.line`
/// for a one-line entry (a name, a title, a code, a password, a search),
/// `FieldRules.passage` for a free text or a key.
class FieldRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(FieldRule line READ line CONSTANT)
    Q_PROPERTY(FieldRule passage READ passage CONSTANT)

public:
    /// Far more than any name, code or password, and cheap to lay out on one line.
    static constexpr int lineLimit = 256;
    /// As long as the longest prompt the service takes.
    static constexpr int passageLimit = 4000;

    using QObject::QObject;

    [[nodiscard]] static FieldRule line() { return FieldRule::holding(lineLimit); }
    [[nodiscard]] static FieldRule passage() { return FieldRule::holding(passageLimit); }
};
