import QtQuick
import QtQuick.Shapes
import Sorvex

// The rounded logo tile: a lime tile with the ink "S" stroke, corner radius
// 0.2237 of the side, and a 0.5-point hairline inside its edge at every size.
Item {
    id: root
    property real size: 88
    implicitWidth: size
    implicitHeight: size
    width: size
    height: size
    Accessible.role: Accessible.Graphic
    Accessible.name: "Sorvex"

    readonly property real cornerRadius: size * 0.2237

    Rectangle {
        anchors.fill: parent
        radius: root.cornerRadius
        antialiasing: true
        gradient: Gradient {
            orientation: Gradient.Vertical
            GradientStop { position: 0; color: "#D4FF4F" }
            GradientStop { position: 1; color: "#8CCB14" }
        }
    }
    // The glyph, drawn in a 100 × 100 box and scaled to the tile.
    Shape {
        anchors.fill: parent
        antialiasing: true
        layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
        layer.samples: 4
        ShapePath {
            strokeColor: "#0A0C04"
            strokeWidth: root.size * 0.115
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            scale: Qt.size(root.size / 100, root.size / 100)
            PathSvg { path: "M 68 31 C 62 22 38 21 35 34 C 32 47 68 49 66 64 C 64 79 37 80 31 69" }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#0A0C04"
            scale: Qt.size(root.size / 100, root.size / 100)
            PathAngleArc { centerX: 76; centerY: 76; radiusX: 5.5; radiusY: 5.5; startAngle: 0; sweepAngle: 360 }
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: root.cornerRadius
        color: "transparent"
        border.width: 0.5
        border.color: Brand.hairline
        antialiasing: true
    }
}
