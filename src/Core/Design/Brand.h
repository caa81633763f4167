#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

/// One colour that shows `dark` under a dark appearance and `light` otherwise.
[[nodiscard]] QColor nrAdaptiveColor(const QColor& dark, const QColor& light, bool isDark);

/// The palette. Every adaptive colour is a (dark, light) pair resolved against
/// the current appearance; views bind to these properties, so switching the
/// appearance re-colours what is on screen without rebuilding it.
class Brand : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    /// "system" (follow the platform palette), "dark" or "light".
    Q_PROPERTY(QString appearance READ appearance WRITE setAppearance NOTIFY appearanceChanged)
    Q_PROPERTY(bool dark READ isDark NOTIFY appearanceChanged)

    Q_PROPERTY(QColor lime READ lime NOTIFY appearanceChanged)
    Q_PROPERTY(QColor acidInk READ acidInk NOTIFY appearanceChanged)
    Q_PROPERTY(QColor neon READ neon CONSTANT)
    Q_PROPERTY(QColor ink READ ink CONSTANT)
    Q_PROPERTY(QColor inkText READ inkText NOTIFY appearanceChanged)
    Q_PROPERTY(QColor inkText2 READ inkText2 NOTIFY appearanceChanged)
    Q_PROPERTY(QColor stageSurface READ stageSurface NOTIFY appearanceChanged)
    Q_PROPERTY(QColor stageAccent READ stageAccent NOTIFY appearanceChanged)
    Q_PROPERTY(QColor stageText READ stageText NOTIFY appearanceChanged)
    Q_PROPERTY(QColor stageHint READ stageHint NOTIFY appearanceChanged)
    Q_PROPERTY(QColor stageFill READ stageFill NOTIFY appearanceChanged)
    Q_PROPERTY(QColor stageStroke READ stageStroke NOTIFY appearanceChanged)
    Q_PROPERTY(QColor hairline READ hairline NOTIFY appearanceChanged)
    Q_PROPERTY(QColor disabledInk READ disabledInk NOTIFY appearanceChanged)
    /// The dim laid over the window under a sheet or a dialog: darker, never lighter.
    Q_PROPERTY(QColor scrim READ scrim NOTIFY appearanceChanged)
    Q_PROPERTY(QColor stripBand READ stripBand NOTIFY appearanceChanged)
    Q_PROPERTY(QColor onDarkHairline READ onDarkHairline CONSTANT)
    Q_PROPERTY(QColor onDarkText READ onDarkText CONSTANT)
    Q_PROPERTY(QColor onDarkHint READ onDarkHint CONSTANT)
    Q_PROPERTY(QColor onDarkFill READ onDarkFill CONSTANT)
    Q_PROPERTY(QColor onDarkStroke READ onDarkStroke CONSTANT)
    Q_PROPERTY(QColor neonInk READ neonInk CONSTANT)
    Q_PROPERTY(QColor danger READ danger CONSTANT)
    Q_PROPERTY(QColor pending READ pending CONSTANT)
    Q_PROPERTY(QColor glassTopEdgeTop READ glassTopEdgeTop NOTIFY appearanceChanged)
    Q_PROPERTY(QColor glassTopEdgeBottom READ glassTopEdgeBottom NOTIFY appearanceChanged)
    Q_PROPERTY(QColor glassEdgeTop READ glassEdgeTop NOTIFY appearanceChanged)
    Q_PROPERTY(QColor glassEdgeBottom READ glassEdgeBottom NOTIFY appearanceChanged)

    // The platform's semantic foregrounds and the glass material's tint, which
    // the palette stands in for here.
    Q_PROPERTY(QColor primary READ primary NOTIFY appearanceChanged)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY appearanceChanged)
    Q_PROPERTY(QColor windowBackground READ windowBackground NOTIFY appearanceChanged)
    Q_PROPERTY(QColor glassFill READ glassFill NOTIFY appearanceChanged)

public:
    // No default argument: QML must take the shared instance through create().
    explicit Brand(QObject* parent);

    static Brand& shared();
    static Brand* create(QQmlEngine*, QJSEngine*);

    [[nodiscard]] QString appearance() const { return m_appearance; }
    void setAppearance(const QString& appearance);
    [[nodiscard]] bool isDark() const { return m_dark; }

    /// `nrAdaptiveColor` for QML, resolved against the current appearance.
    Q_INVOKABLE [[nodiscard]] QColor adaptive(const QColor& dark, const QColor& light) const;
    /// `color` with its alpha multiplied by `opacity`.
    Q_INVOKABLE [[nodiscard]] static QColor withOpacity(const QColor& color, double opacity);

    [[nodiscard]] QColor lime() const;
    [[nodiscard]] QColor acidInk() const;
    [[nodiscard]] QColor neon() const;
    [[nodiscard]] QColor ink() const;
    [[nodiscard]] QColor inkText() const;
    [[nodiscard]] QColor inkText2() const;
    [[nodiscard]] QColor stageSurface() const;
    [[nodiscard]] QColor stageAccent() const;
    [[nodiscard]] QColor stageText() const;
    [[nodiscard]] QColor stageHint() const;
    [[nodiscard]] QColor stageFill() const;
    [[nodiscard]] QColor stageStroke() const;
    [[nodiscard]] QColor hairline() const;
    [[nodiscard]] QColor disabledInk() const;
    [[nodiscard]] QColor scrim() const;
    [[nodiscard]] QColor stripBand() const;
    [[nodiscard]] QColor onDarkHairline() const;
    [[nodiscard]] QColor onDarkText() const;
    [[nodiscard]] QColor onDarkHint() const;
    [[nodiscard]] QColor onDarkFill() const;
    [[nodiscard]] QColor onDarkStroke() const;
    [[nodiscard]] QColor neonInk() const;
    [[nodiscard]] QColor danger() const;
    [[nodiscard]] QColor pending() const;
    [[nodiscard]] QColor glassTopEdgeTop() const;
    [[nodiscard]] QColor glassTopEdgeBottom() const;
    [[nodiscard]] QColor glassEdgeTop() const;
    [[nodiscard]] QColor glassEdgeBottom() const;
    [[nodiscard]] QColor primary() const;
    [[nodiscard]] QColor secondary() const;
    [[nodiscard]] QColor windowBackground() const;
    [[nodiscard]] QColor glassFill() const;

Q_SIGNALS:
    void appearanceChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void resolve();
    [[nodiscard]] QColor pick(const QColor& dark, const QColor& light) const
    {
        return nrAdaptiveColor(dark, light, m_dark);
    }

    QString m_appearance = QStringLiteral("system");
    bool m_dark = false;
};
