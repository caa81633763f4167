import QtQuick
import QtQuick.Shapes
import Sorvex

// A slowly swinging diagonal wash of light (period 14 s) over a rendering
// video; still at e = 0.25 under reduce motion. Takes no input.
Item {
    id: root
    enabled: false
    property real e: 0.25

    function tick() {
        const t = NRDesign.referenceSeconds()
        e = NRDesign.reduceMotion ? 0.25 : (0.5 - 0.5 * Math.cos(Math.PI * t / 7)) * 0.5
    }
    Component.onCompleted: tick()

    Timer {
        interval: NRDesign.frameIntervalMs
        repeat: true
        running: !NRDesign.reduceMotion && root.visible && root.Window.window !== null
        onTriggered: root.tick()
    }
    Connections { target: NRDesign; function onReduceMotionChanged() { root.tick() } }

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeWidth: -1
            fillGradient: LinearGradient {
                x1: (root.e + 0.15) * root.width; y1: 0
                x2: (0.85 - root.e) * root.width; y2: root.height
                GradientStop { position: 0.0; color: Brand.withOpacity(Brand.neon, 0.10) }
                GradientStop { position: 0.5; color: Qt.rgba(34 / 255, 211 / 255, 238 / 255, 0.08) }
                GradientStop { position: 1.0; color: "transparent" }
            }
            PathPolyline { path: [Qt.point(0, 0), Qt.point(root.width, 0), Qt.point(root.width, root.height),
                                  Qt.point(0, root.height), Qt.point(0, 0)] }
        }
    }
}
