import QtQuick
import QtQuick.Shapes
import Sorvex

// The 16-point check of a non-error toast: a ring and a check that draws itself
// (0.45 s ease-out after 0.12 s) when it appears; drawn whole under reduce motion.
Item {
    id: root
    implicitWidth: 16
    implicitHeight: 16
    property real progress: NRDesign.reduceMotion ? 1 : 0
    readonly property real drawn: NRDesign.reduceMotion ? 1 : progress

    // The check's two legs and their share of its length.
    readonly property real leg1: Math.hypot(3.0, 2.8)
    readonly property real leg2: Math.hypot(5.2, 6.0)
    readonly property real split: leg1 / (leg1 + leg2)

    Rectangle {
        anchors.fill: parent
        anchors.margins: 0.7
        radius: width / 2
        color: "transparent"
        border.width: 1.4
        border.color: Brand.withOpacity(Brand.acidInk, 0.9)
        antialiasing: true
    }
    Shape {
        anchors.fill: parent
        visible: root.drawn > 0
        ShapePath {
            strokeColor: Brand.acidInk
            strokeWidth: 1.8
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathPolyline {
                path: {
                    const p = root.drawn
                    const a = Qt.point(4.4, 8.4), b = Qt.point(7.4, 11.2), c = Qt.point(12.6, 5.2)
                    if (p <= root.split) {
                        const f = p / root.split
                        return [a, Qt.point(a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f)]
                    }
                    const g = (p - root.split) / (1 - root.split)
                    return [a, b, Qt.point(b.x + (c.x - b.x) * g, b.y + (c.y - b.y) * g)]
                }
            }
        }
    }
    SequentialAnimation {
        running: !NRDesign.reduceMotion
        PauseAnimation { duration: 120 }
        NumberAnimation { target: root; property: "progress"; from: 0; to: 1; duration: 450; easing.type: Easing.OutQuad }
    }
}
