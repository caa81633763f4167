import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// A button whose face scales to `pressedScale` while pressed (0.97; circle
// buttons 0.92), sprung with the press animation. Nothing else changes.
AbstractButton {
    id: root
    property real pressedScale: 0.97
    hoverEnabled: true
    padding: 0
    scale: pressed ? pressedScale : 1.0
    Behavior on scale {
        enabled: !NRDesign.reduceMotion
        NumberAnimation {
            duration: NRMotion.pressDuration
            easing.type: Easing.BezierSpline
            easing.bezierCurve: NRMotion.pressCurve
        }
    }
    background: null
}
