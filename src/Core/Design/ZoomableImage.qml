import QtQuick
import Sorvex

// Lets the user look closer at its content: pinch, the scroll wheel (or a
// two-finger swipe), double click between fitted and 2×, and drag while
// enlarged. The rules live in ZoomController; this item draws them. Its
// zoom belongs to the item: give each picture an item of its own to start
// it unzoomed.
Item {
    id: root
    default property alias content: scaled.data
    readonly property alias zoom: controller
    // Scaling and moving are drawing effects: the content keeps its layout.
    readonly property var springCurve: controller.motion === ZoomController.WheelSpring
                                       ? NRDesign.springCurve(0.18, 0.9) : NRDesign.springCurve(0.3, 0.8)
    readonly property int springDuration: controller.motion === ZoomController.WheelSpring
                                          ? NRDesign.springDuration(0.18, 0.9) : NRDesign.springDuration(0.3, 0.8)
    readonly property bool animated: controller.motion !== ZoomController.Immediate

    /// Inside a view that scrolls (a sheet's form), the wheel scrolls that
    /// view, and zooms only with Ctrl held; pinch and double click zoom as ever.
    property bool wheelScrollsAround: false

    ZoomController { id: controller }

    Item {
        id: scaled
        anchors.fill: parent
        scale: controller.scale
        transform: Translate {
            x: controller.offsetX
            y: controller.offsetY
            Behavior on x { enabled: root.animated; NumberAnimation { duration: root.springDuration; easing.type: Easing.BezierSpline; easing.bezierCurve: root.springCurve } }
            Behavior on y { enabled: root.animated; NumberAnimation { duration: root.springDuration; easing.type: Easing.BezierSpline; easing.bezierCurve: root.springCurve } }
        }
        Behavior on scale {
            enabled: root.animated
            NumberAnimation { duration: root.springDuration; easing.type: Easing.BezierSpline; easing.bezierCurve: root.springCurve }
        }
    }

    PinchHandler {
        target: null
        onActiveScaleChanged: if (active) controller.pinchUpdated(activeScale)
        onActiveChanged: if (!active) controller.pinchFinished()
    }
    DragHandler {
        target: null
        enabled: controller.dragEnabled
        dragThreshold: 10
        onTranslationChanged: if (active) controller.dragUpdated(translation.x, translation.y)
        onActiveChanged: if (!active) controller.dragFinished()
    }
    TapHandler {
        onDoubleTapped: controller.toggleDoubleTapZoom()
    }
    // The wheel reaches the picture only where nothing is drawn over it, so a
    // sheet above the stage scrolls itself and the picture stays put. A used
    // event stops here; an enclosing scroll view does not scroll.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        onWheel: wheel => {
            if (root.wheelScrollsAround && !(wheel.modifiers & Qt.ControlModifier)) {
                wheel.accepted = false
                return
            }
            wheel.accepted = controller.wheel(wheel.pixelDelta.y, wheel.angleDelta.y)
        }
    }
}
