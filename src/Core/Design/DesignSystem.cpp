/*
 * Gathers the stateless helpers behind the design system's motion, text and icons, plus one piece
 * of shared state, the reduce-motion switch. The spring functions build on each other: the
 * duration sets the time span over which the curve samples the spring's position. The text helpers
 * do too, as drawable text is filtered cluster by cluster through the cached glyph check.
 */
#include "Core/Design/DesignSystem.h"

#include "Core/Design/NRMenuRowAccessible.h"
#include "Core/Platform/LaunchOptions.h"

#include <QDateTime>
#include <QDir>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QHash>
#include <QPointF>
#include <QQmlEngine>
#include <QScreen>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTimeZone>

#include <cmath>

NRDesign::NRDesign(QObject* parent)
    : QObject(parent)
    , m_reduceMotion(LaunchOptions::current().reduceMotion)
{
    // The kit's menus read the design system, so it is made before any of
    // their rows is read out.
    NRMenuRowAccessible::install();
}

NRDesign& NRDesign::shared()
{
    // Parented to the application object, so the first call has to come after that object exists.
    static NRDesign* instance = new NRDesign(qApp);
    return *instance;
}

NRDesign* NRDesign::create(QQmlEngine*, QJSEngine*)
{
    NRDesign* d = &shared();
    QQmlEngine::setObjectOwnership(d, QQmlEngine::CppOwnership);
    return d;
}

void NRDesign::setReduceMotion(bool on)
{
    if (on == m_reduceMotion)
        return;
    m_reduceMotion = on;
    Q_EMIT reduceMotionChanged();
}

int NRDesign::frameIntervalMs() const
{
    // Without a primary screen the slower 33 ms interval applies.
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen && screen->refreshRate() >= 100 ? 16 : 33;
}

double NRDesign::referenceSeconds()
{
    static const qint64 epochMs = QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
    return double(QDateTime::currentMSecsSinceEpoch() - epochMs) / 1000.0;
}

double NRDesign::springValue(double response, double damping, double t)
{
    // The floor on the response keeps a zero or negative value from dividing by zero.
    const double omega = 2 * M_PI / std::max(response, 1e-3);
    const double zeta = std::clamp(damping, 0.0, 1.0);
    // Critical damping needs its own formula, because wd would be 0 below and is a divisor there.
    if (zeta >= 1.0)
        return 1 - std::exp(-omega * t) * (1 + omega * t);
    const double wd = omega * std::sqrt(1 - zeta * zeta);
    return 1 - std::exp(-zeta * omega * t) * (std::cos(wd * t) + zeta * omega / wd * std::sin(wd * t));
}

int NRDesign::springDuration(double response, double damping)
{
    // Settled once the envelope of the oscillation is within 0.5 % of rest.
    const double omega = 2 * M_PI / std::max(response, 1e-3);
    // The lower bound of 0.05 keeps the duration finite for an undamped spring. Response 0.5 with
    // damping 0.8 gives ln 200 / (0.8 * 12.566) = 0.527 s, rounded up to 528 ms.
    const double zeta = std::clamp(damping, 0.05, 1.0);
    const double seconds = std::log(200.0) / (zeta * omega);
    return int(std::ceil(seconds * 1000));
}

QVariantList NRDesign::springCurve(double response, double damping)
{
    // Samples of the step response joined by cubic segments whose control
    // points follow the curve's slope (Catmull-Rom), in the layout
    // Easing.BezierSpline expects: c1, c2, end point per segment.
    const double total = springDuration(response, damping) / 1000.0;
    constexpr int n = 24;
    QList<QPointF> p;
    for (int i = 0; i <= n; ++i) {
        const double x = double(i) / n;
        // Time is scaled to 0..1. The last sample is forced to 1, since the spring is only near
        // rest by then and the easing has to end exactly on its target.
        p.append(QPointF(x, i == n ? 1.0 : springValue(response, damping, x * total)));
    }
    QVariantList out;
    for (int i = 0; i < n; ++i) {
        // Neighbours past either end are replaced by the end point itself, so the first and last
        // segments need no special case.
        const QPointF p0 = p[std::max(i - 1, 0)], p1 = p[i], p2 = p[i + 1], p3 = p[std::min(i + 2, n)];
        out << QVariant(p1 + (p2 - p0) / 6.0) << QVariant(p2 - (p3 - p1) / 6.0) << QVariant(p2);
    }
    return out;
}

double NRDesign::promptHue(const QString& prompt)
{
    // Unsigned wrap-around is harmless, as the mask keeps only the low 31 bits. "AB" gives 31 * 65
    // + 66 = 2081, then 2081 mod 360 = 281, a hue of about 0.78; an empty prompt gives 0.
    quint32 h = 0;
    for (const char32_t scalar : prompt.toUcs4())
        h = (31u * h + quint32(scalar)) & 0x7fffffffu;
    return double(h % 360) / 360.0;
}

QString NRDesign::plainInteger(const QVariant& value)
{
    // A value that doesn't convert to an integer reads as "0".
    bool ok = false;
    const qint64 n = value.toLongLong(&ok);
    return QString::number(ok ? n : 0);
}

QStringList NRDesign::iconNames()
{
    QStringList names;
    const QStringList files = QDir(QStringLiteral(":/Sorvex/Core/Design/icons")).entryList({ QStringLiteral("*.svg") });
    for (const QString& file : files)
        names << file.chopped(4);
    return names;
}

bool NRDesign::glyphsDrawn(const QString& text)
{
    // Laying text out reads font files: each text is asked about once.
    static QHash<QString, bool> answers;
    if (text.isEmpty())
        return true;
    const auto known = answers.constFind(text);
    if (known != answers.constEnd())
        return *known;
    QTextLayout layout(text, QGuiApplication::font());
    layout.beginLayout();
    // Glyph runs come only from laid out lines, so lines are created until the text is used up.
    while (layout.createLine().isValid()) { }
    layout.endLayout();
    bool drawn = true;
    // Glyph 0 is the font's "missing" box: what is drawn when no font,
    // fallbacks included, has the character.
    for (const QGlyphRun& run : layout.glyphRuns())
        drawn = drawn && !run.glyphIndexes().contains(0);
    answers.insert(text, drawn);
    return drawn;
}

QString NRDesign::drawableText(const QString& text)
{
    if (glyphsDrawn(text))
        return text;
    QString kept;
    // Works on whole grapheme clusters, so an emoji built from several code points is kept or
    // dropped as one.
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    qsizetype from = 0;
    while (clusters.toNextBoundary() != -1) {
        const QString cluster = text.mid(from, clusters.position() - from);
        from = clusters.position();
        // Spaces skip the glyph check and are judged by the next test alone.
        if (!cluster.at(0).isSpace() && !glyphsDrawn(cluster))
            continue;
        // With no emoji font, "Hi 🎬 you" loses the emoji and then the second space, leaving "Hi
        // you".
        if (cluster.at(0).isSpace() && (kept.isEmpty() || kept.back().isSpace()))
            continue;
        kept += cluster;
    }
    while (!kept.isEmpty() && kept.back().isSpace())
        kept.chop(1);
    return kept;
}

QString NRDesign::emojiIcon(const QString& emoji)
{
    // The lookup matches the exact string, so an emoji written with and without its variation
    // selector takes two entries.
    static const QHash<QString, QString> icons = {
        { QStringLiteral("🦉"), QStringLiteral("sorvex.owl") },
        { QStringLiteral("🎬"), QStringLiteral("film") },
        { QStringLiteral("🎞"), QStringLiteral("film.stack") },
        { QStringLiteral("🧭"), QStringLiteral("safari") },
        { QStringLiteral("💰"), QStringLiteral("creditcard") },
        { QStringLiteral("🖼️"), QStringLiteral("photo") },
        { QStringLiteral("🖼"), QStringLiteral("photo") },
        { QStringLiteral("🎨"), QStringLiteral("paintpalette") },
    };
    return icons.value(emoji);
}

#include "moc_DesignSystem.cpp"
