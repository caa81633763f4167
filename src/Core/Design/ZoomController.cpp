/*
 * Keeps live values (m_scale and the offsets) beside committed ones (the m_last fields). Pinch and
 * drag updates are computed from the committed values, because their arguments count from the
 * start of the gesture, and the finishing calls commit the result. Wheel steps and double taps set
 * both scales at once. Where a call sets the motion, it does so before emitting changed(), so a
 * view reacting to that signal reads the matching motion.
 */
#include "Core/Design/ZoomController.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {
qreal clampScale(qreal value)
{
    // std::clamp() would hand NaN back unchanged, and it would stay in the scale.
    if (!std::isfinite(value))
        return ZoomController::kMinScale;
    return std::clamp(value, ZoomController::kMinScale, ZoomController::kMaxScale);
}
} // namespace

ZoomController::ZoomController(QObject* parent)
    : QObject(parent)
{
}

void ZoomController::setMotion(Motion motion)
{
    if (m_motion == motion)
        return;
    m_motion = motion;
    Q_EMIT motionChanged();
}

void ZoomController::zeroOffsetsIfFitted()
{
    if (m_scale <= 1) {
        m_offsetX = m_offsetY = 0;
        m_lastOffsetX = m_lastOffsetY = 0;
    }
}

void ZoomController::pinchUpdated(qreal magnification)
{
    setMotion(Immediate);
    // From a committed 2, magnifications 1.5 and then 1.6 give 3 and 3.2; multiplying the live
    // scale would compound them.
    m_scale = clampScale(m_lastScale * magnification);
    zeroOffsetsIfFitted();
    Q_EMIT changed();
}

void ZoomController::pinchFinished()
{
    m_lastScale = m_scale;
    if (m_scale <= 1) {
        setMotion(Spring);
        m_scale = m_lastScale = 1;
        zeroOffsetsIfFitted();
    }
    Q_EMIT changed();
}

void ZoomController::dragUpdated(qreal dx, qreal dy)
{
    if (m_scale <= 1 || !std::isfinite(dx) || !std::isfinite(dy))
        return;
    setMotion(Immediate);
    m_offsetX = m_lastOffsetX + dx;
    m_offsetY = m_lastOffsetY + dy;
    Q_EMIT changed();
}

void ZoomController::dragFinished()
{
    m_lastOffsetX = m_offsetX;
    m_lastOffsetY = m_offsetY;
}

void ZoomController::toggleDoubleTapZoom()
{
    setMotion(Spring);
    if (m_scale > 1) {
        m_scale = m_lastScale = 1;
        zeroOffsetsIfFitted();
    } else {
        m_scale = m_lastScale = 2;
    }
    Q_EMIT changed();
}

bool ZoomController::applyWheelZoom(qreal delta)
{
    if (!std::isfinite(delta))
        return false;
    // A delta of 24 at scale 2 gives 2 × 1.1 = 2.2. At a bound the clamped value equals the
    // current one, so the step is refused below.
    const qreal next = clampScale(m_scale * (1 + delta / 240));
    if (std::abs(next - m_scale) <= 0.0005)
        return false;
    setMotion(WheelSpring);
    m_scale = m_lastScale = next;
    zeroOffsetsIfFitted();
    Q_EMIT changed();
    return true;
}

qreal ZoomController::wheelDelta(qreal pixelDeltaY, qreal angleDeltaY)
{
    if (pixelDeltaY != 0)
        return pixelDeltaY;
    return 10 * (angleDeltaY / 120);
}

bool ZoomController::wheel(qreal pixelDeltaY, qreal angleDeltaY)
{
    const qreal delta = wheelDelta(pixelDeltaY, angleDeltaY);
    // Written as a negation so that NaN is passed on too.
    if (!(std::abs(delta) > 0.1))
        return false;
    // The event is used even at a bound, where the step changes nothing:
    // scrolling over the picture never scrolls what lies around it.
    applyWheelZoom(delta);
    return true;
}

void ZoomController::reset()
{
    setMotion(Immediate);
    m_scale = m_lastScale = 1;
    m_offsetX = m_offsetY = m_lastOffsetX = m_lastOffsetY = 0;
    Q_EMIT changed();
}

#include "moc_ZoomController.cpp"
