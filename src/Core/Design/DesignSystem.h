#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

/// Switches and helpers that every component of the design system reads:
/// the reduce-motion switch (read once from SORVEX_REDUCE_MOTION), the redraw
/// interval of timeline-driven views, the time base of the animated views and
/// the spring presets as easing curves.
class NRDesign : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    /// Redraw interval of timeline views: 1/60 s on displays of 100 Hz or more, else 1/30 s.
    Q_PROPERTY(int frameIntervalMs READ frameIntervalMs CONSTANT)

public:
    // No default argument: QML must take the shared instance through create().
    explicit NRDesign(QObject* parent);

    static NRDesign& shared();
    static NRDesign* create(QQmlEngine*, QJSEngine*);

    [[nodiscard]] bool reduceMotion() const { return m_reduceMotion; }
    /// For tests and the gallery; the program reads the switch once at start.
    void setReduceMotion(bool on);
    [[nodiscard]] int frameIntervalMs() const;

    /// Seconds since 2001-01-01 00:00:00 UTC, the time base of every animated
    /// backdrop, so all of them show the same moment of their cycle.
    Q_INVOKABLE [[nodiscard]] static double referenceSeconds();

    /// A damped spring (response = period of the undamped oscillation, in
    /// seconds; damping fraction 0..1) as an Easing.BezierSpline curve, and the
    /// time in ms it takes to settle.
    Q_INVOKABLE [[nodiscard]] static QVariantList springCurve(double response, double damping);
    Q_INVOKABLE [[nodiscard]] static int springDuration(double response, double damping);
    /// Position (0 → 1, with overshoot) of that spring at `seconds`.
    [[nodiscard]] static double springValue(double response, double damping, double seconds);

    /// Hue of a prompt's placeholder art: h = (31 h + scalar) mod 2^31 over the
    /// Unicode scalars, then (h mod 360) / 360.
    /// An integer as plain decimal digits (a minus sign, no grouping).
    Q_INVOKABLE [[nodiscard]] static QString plainInteger(const QVariant& value);

    /// Every icon of our set, by name (for the gallery).
    Q_INVOKABLE [[nodiscard]] static QStringList iconNames();

    Q_INVOKABLE [[nodiscard]] static double promptHue(const QString& prompt);

    /// Whether the fonts of this machine draw every character of `text`. A
    /// colour emoji needs an emoji font, which not every desktop has.
    Q_INVOKABLE [[nodiscard]] static bool glyphsDrawn(const QString& text);
    /// `text` without the characters that no font here draws (emoji, mostly),
    /// so that no box stands in their place; a space left doubled goes too.
    Q_INVOKABLE [[nodiscard]] static QString drawableText(const QString& text);
    /// The icon of our set drawn in place of one of the program's own emoji
    /// where no font draws it; empty for any other text.
    Q_INVOKABLE [[nodiscard]] static QString emojiIcon(const QString& emoji);

Q_SIGNALS:
    void reduceMotionChanged();

private:
    bool m_reduceMotion = false;
};
