#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

/// The zoom state of a zoomable picture and the rules that change it: pinch,
/// drag, double click and wheel steps. The view applies `scale` about its
/// centre and then the offset, and animates changes as `motion` says.
/// Whenever a change leaves the scale at or below 1 the offsets are zero.
class ZoomController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(qreal scale READ scale NOTIFY changed)
    Q_PROPERTY(qreal offsetX READ offsetX NOTIFY changed)
    Q_PROPERTY(qreal offsetY READ offsetY NOTIFY changed)
    /// Dragging moves the picture only while it is enlarged.
    Q_PROPERTY(bool dragEnabled READ dragEnabled NOTIFY changed)
    /// How the view should carry out the latest change.
    Q_PROPERTY(Motion motion READ motion NOTIFY motionChanged)
    Q_PROPERTY(qreal minScale READ minScale CONSTANT)
    Q_PROPERTY(qreal maxScale READ maxScale CONSTANT)

public:
    enum Motion {
        Immediate, ///< follow the fingers
        Spring, ///< response 0.3 s, damping 0.8 (double click, pinch spring-back)
        WheelSpring, ///< interactive spring, response 0.18 s, damping 0.9
    };
    Q_ENUM(Motion)

    static constexpr qreal kMinScale = 0.5;
    static constexpr qreal kMaxScale = 4.0;

    explicit ZoomController(QObject* parent = nullptr);

    [[nodiscard]] qreal scale() const { return m_scale; }
    [[nodiscard]] qreal lastScale() const { return m_lastScale; }
    [[nodiscard]] qreal offsetX() const { return m_offsetX; }
    [[nodiscard]] qreal offsetY() const { return m_offsetY; }
    [[nodiscard]] qreal lastOffsetX() const { return m_lastOffsetX; }
    [[nodiscard]] qreal lastOffsetY() const { return m_lastOffsetY; }
    [[nodiscard]] bool dragEnabled() const { return m_scale > 1; }
    [[nodiscard]] Motion motion() const { return m_motion; }
    [[nodiscard]] static qreal minScale() { return kMinScale; }
    [[nodiscard]] static qreal maxScale() { return kMaxScale; }

    /// A pinch in progress, `magnification` relative to its start.
    Q_INVOKABLE void pinchUpdated(qreal magnification);
    /// The pinch ended: at or below 1 the picture springs back to fitted.
    Q_INVOKABLE void pinchFinished();
    /// A drag in progress, `dx`/`dy` since its start; ignored unless enlarged.
    Q_INVOKABLE void dragUpdated(qreal dx, qreal dy);
    Q_INVOKABLE void dragFinished();
    /// Fitted or zoomed out → 2×; enlarged → fitted and centred.
    Q_INVOKABLE void toggleDoubleTapZoom();
    /// One wheel step of `delta` points (positive zooms in). Returns whether
    /// the scale changed; steps that change it by 0.0005 or less do nothing.
    Q_INVOKABLE bool applyWheelZoom(qreal delta);
    /// The wheel step of a wheel event: the pixel delta when the device gives
    /// one (trackpad), else 10 points per line of a mouse wheel (120 angle
    /// units per line).
    Q_INVOKABLE [[nodiscard]] static qreal wheelDelta(qreal pixelDeltaY, qreal angleDeltaY);
    /// Handles a wheel event; returns whether it was used (false: pass it on).
    Q_INVOKABLE bool wheel(qreal pixelDeltaY, qreal angleDeltaY);
    /// Back to fitted and centred without animation.
    Q_INVOKABLE void reset();

Q_SIGNALS:
    void changed();
    void motionChanged();

private:
    void setMotion(Motion motion);
    void zeroOffsetsIfFitted();

    qreal m_scale = 1;
    qreal m_lastScale = 1;
    qreal m_offsetX = 0;
    qreal m_offsetY = 0;
    qreal m_lastOffsetX = 0;
    qreal m_lastOffsetY = 0;
    Motion m_motion = Immediate;
};
