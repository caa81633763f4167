import QtQuick
import QtQuick.Shapes

// Marks the stage draws itself: "slider.horizontal.3" (three sliders with
// knobs), "chevron.right" (the step connector) and
// "exclamationmark.triangle.fill" (a filled warning triangle).
Shape {
    id: root
    property string name
    property color color: "black"
    property real size: 16
    property real lineWidth: 1.8
    implicitWidth: size
    implicitHeight: size
    antialiasing: true
    readonly property real u: size / 24
    readonly property bool filled: name === "exclamationmark.triangle.fill"
    ShapePath {
        strokeColor: root.filled ? "transparent" : root.color
        strokeWidth: root.lineWidth * root.u
        fillColor: root.filled ? root.color : "transparent"
        fillRule: ShapePath.OddEvenFill
        capStyle: ShapePath.RoundCap
        joinStyle: ShapePath.RoundJoin
        PathSvg {
            path: {
                const u = root.u
                const p = (x, y) => " " + x * u + " " + y * u
                if (root.filled)
                    return "M" + p(12, 2.5) + " L" + p(22.5, 20.5) + " L" + p(1.5, 20.5) + " Z"
                        + " M" + p(11, 8) + " L" + p(13, 8) + " L" + p(12.6, 14.5) + " L" + p(11.4, 14.5) + " Z"
                        + " M" + p(11, 16.2) + " L" + p(13, 16.2) + " L" + p(13, 18.2) + " L" + p(11, 18.2) + " Z"
                if (root.name === "chevron.right")
                    return "M" + p(9, 5) + " L" + p(16, 12) + " L" + p(9, 19)
                const line = (y, knob) => "M" + p(3, y) + " L" + p(knob - 2.5, y) + " M" + p(knob + 2.5, y) + " L" + p(21, y)
                const ring = (y, knob) => " M" + p(knob - 2.5, y)
                                        + " A " + 2.5 * u + " " + 2.5 * u + " 0 1 1" + p(knob + 2.5, y)
                                        + " A " + 2.5 * u + " " + 2.5 * u + " 0 1 1" + p(knob - 2.5, y)
                return line(6, 15) + ring(6, 15) + " " + line(12, 8) + ring(12, 8) + " " + line(18, 13) + ring(18, 13)
            }
        }
    }
}
