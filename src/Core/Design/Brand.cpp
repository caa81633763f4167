/*
 * Holds the application's colours and decides whether their dark or light values apply. The mode
 * set by `setAppearance()`, or the system palette when it is "system", is boiled down by
 * `resolve()` to the single flag `m_dark`. The colour getters compute their value on each call, so
 * users of a colour have to read it again after `appearanceChanged`. An event filter on the
 * application runs `resolve()` again when the palette changes.
 */
#include "Core/Design/Brand.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QQmlEngine>

namespace {
// Channels run from 0 to 255, but the alpha from 0 to 1.
QColor rgb(int r, int g, int b, double a = 1.0)
{
    QColor c(r, g, b);
    c.setAlphaF(float(a));
    return c;
}
QColor white(double a = 1.0)
{
    return rgb(255, 255, 255, a);
}
QColor black(double a = 1.0)
{
    return rgb(0, 0, 0, a);
}
// The dark warm grey of text and lines on the light appearance.
QColor inkLight(double a = 1.0)
{
    return rgb(23, 23, 15, a);
}
} // namespace

QColor nrAdaptiveColor(const QColor& dark, const QColor& light, bool isDark)
{
    return isDark ? dark : light;
}

Brand::Brand(QObject* parent)
    : QObject(parent)
{
    resolve();
    if (qApp)
        qApp->installEventFilter(this);
}

Brand& Brand::shared()
{
    // Create it after the application object: otherwise it has no parent, installs no filter and
    // resolves "system" to light.
    static Brand* instance = new Brand(qApp);
    return *instance;
}

Brand* Brand::create(QQmlEngine*, QJSEngine*)
{
    Brand* b = &shared();
    // The instance is shared with C++ code, so the QML engine must not delete it.
    QQmlEngine::setObjectOwnership(b, QQmlEngine::CppOwnership);
    return b;
}

void Brand::setAppearance(const QString& appearance)
{
    // Any other word, an empty one included, counts as "system".
    const QString value = (appearance == QLatin1String("dark") || appearance == QLatin1String("light"))
        ? appearance
        : QStringLiteral("system");
    if (value == m_appearance)
        return;
    // Stored first, because `resolve()` reads it.
    m_appearance = value;
    // `resolve()` signals by itself when the flag flips, so comparing with the old flag gives one
    // signal per change of mode. Going from "system" to "dark" on a dark system flips nothing, and
    // the signal then comes from here.
    const bool wasDark = m_dark;
    resolve();
    // Listeners of `appearance` itself want the new mode even when the
    // resolved colours did not change.
    if (wasDark == m_dark)
        Q_EMIT appearanceChanged();
}

void Brand::resolve()
{
    bool dark = false;
    if (m_appearance == QLatin1String("dark")) {
        dark = true;
    } else if (m_appearance == QLatin1String("light")) {
        dark = false;
    } else if (qApp) {
        // Qt 6.4 has no colour-scheme API; a dark window colour means a dark system.
        dark = QGuiApplication::palette().color(QPalette::Window).lightnessF() < 0.5;
    }
    if (dark != m_dark) {
        // Set before the signal, since listeners read the colours again while handling it.
        m_dark = dark;
        Q_EMIT appearanceChanged();
    }
}

bool Brand::eventFilter(QObject* watched, QEvent* event)
{
    // A fixed mode ignores palette changes; nothing is lost, as switching back to "system" reads
    // the palette afresh.
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange && m_appearance == QLatin1String("system"))
        resolve();
    return QObject::eventFilter(watched, event);
}

QColor Brand::adaptive(const QColor& dark, const QColor& light) const
{
    return pick(dark, light);
}

QColor Brand::withOpacity(const QColor& color, double opacity)
{
    QColor c = color;
    c.setAlphaF(float(color.alphaF() * opacity));
    return c;
}

QColor Brand::lime() const
{
    return pick(rgb(185, 245, 42), rgb(90, 138, 0));
}
QColor Brand::acidInk() const
{
    // Runs opposite to `lime()` in brightness: near-black where that is bright, white where it is
    // the deep green.
    return pick(rgb(10, 12, 4), white());
}
QColor Brand::neon() const
{
    return rgb(185, 245, 42);
}
QColor Brand::ink() const
{
    return rgb(10, 10, 11);
}
QColor Brand::inkText() const
{
    return pick(rgb(245, 245, 242), inkLight());
}
QColor Brand::inkText2() const
{
    return pick(white(0.55), inkLight(0.6));
}
QColor Brand::stageSurface() const
{
    return pick(black(), rgb(245, 241, 232));
}
QColor Brand::stageAccent() const
{
    // Equals `lime()` in both appearances; only the light value depends on it, the dark one comes
    // from the fixed `neon()`.
    return pick(neon(), lime());
}
QColor Brand::stageText() const
{
    // The dark values of the stage text, hint, fill and stroke are the `onDark` colours, so
    // changing one of those also changes its stage counterpart.
    return pick(onDarkText(), inkLight(0.8));
}
QColor Brand::stageHint() const
{
    return pick(onDarkHint(), inkLight(0.35));
}
QColor Brand::stageFill() const
{
    return pick(onDarkFill(), inkLight(0.05));
}
QColor Brand::stageStroke() const
{
    return pick(onDarkStroke(), inkLight(0.14));
}
QColor Brand::hairline() const
{
    // Translucent on dark, so it takes on what lies beneath, but opaque on light.
    return pick(white(0.1), rgb(227, 220, 201));
}
QColor Brand::disabledInk() const
{
    return pick(white(0.5), inkLight(0.45));
}
QColor Brand::scrim() const
{
    // Black in both appearances, only weaker on light; `stripBand()` by contrast turns from black
    // to white.
    return pick(black(0.45), black(0.25));
}
QColor Brand::stripBand() const
{
    return pick(black(0.35), white(0.5));
}
QColor Brand::onDarkHairline() const
{
    // The `onDark` colours do not follow the appearance: they stay white at a fixed alpha even in
    // light mode.
    return white(0.08);
}
QColor Brand::onDarkText() const
{
    return white(0.75);
}
QColor Brand::onDarkHint() const
{
    return white(0.25);
}
QColor Brand::onDarkFill() const
{
    return white(0.06);
}
QColor Brand::onDarkStroke() const
{
    return white(0.14);
}
QColor Brand::neonInk() const
{
    // The dark value of `acidInk()`, kept in both appearances just as `neon()` keeps the dark
    // value of `lime()`.
    return rgb(10, 12, 4);
}
QColor Brand::danger() const
{
    // Given as fractions from 0 to 1, not 0 to 255, and the same in both appearances.
    return QColor::fromRgbF(1.0f, 0.35f, 0.32f);
}
QColor Brand::pending() const
{
    return QColor::fromRgbF(0.55f, 0.55f, 0.55f);
}
QColor Brand::glassTopEdgeTop() const
{
    // Each glass edge fades from its top to its bottom colour, here from 0.2 to 0.04 on dark.
    // `glassEdgeTop()` differs from this one only on dark, with 0.22.
    return pick(white(0.2), inkLight(0.1));
}
QColor Brand::glassTopEdgeBottom() const
{
    return pick(white(0.04), inkLight(0.03));
}
QColor Brand::glassEdgeTop() const
{
    return pick(white(0.22), inkLight(0.1));
}
QColor Brand::glassEdgeBottom() const
{
    return pick(white(0.04), inkLight(0.03));
}
QColor Brand::primary() const
{
    // Same values as `inkText()`, and `secondary()` repeats `inkText2()`; they are written out
    // separately, so a change to one does not reach the other.
    return pick(rgb(245, 245, 242), inkLight());
}
QColor Brand::secondary() const
{
    return pick(white(0.55), inkLight(0.6));
}
QColor Brand::windowBackground() const
{
    return pick(rgb(10, 10, 11), rgb(247, 244, 236));
}
QColor Brand::glassFill() const
{
    // Translucent in both appearances, so what lies behind shows through.
    return pick(rgb(28, 28, 30, 0.62), rgb(255, 255, 255, 0.6));
}

#include "moc_Brand.cpp"
