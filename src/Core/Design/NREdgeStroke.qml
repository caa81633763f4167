import QtQuick
import QtQuick.Shapes
import Sorvex

// A hairline drawn wholly inside a rounded rectangle's edge, coloured with a
// linear gradient: top to bottom (capsules, fields) or top-leading to
// bottom-trailing (cards).
Item {
    id: root
    property real radius: height / 2
    property real lineWidth: 0.5
    property color startColor: Brand.glassTopEdgeTop
    property color endColor: Brand.glassTopEdgeBottom
    property bool diagonal: false

    readonly property real _r: Math.max(0, Math.min(radius, width / 2, height / 2))

    function roundedRect(x: real, y: real, w: real, h: real, r: real): string {
        r = Math.max(0, Math.min(r, w / 2, h / 2))
        return "M " + (x + r) + " " + y
            + " L " + (x + w - r) + " " + y
            + " A " + r + " " + r + " 0 0 1 " + (x + w) + " " + (y + r)
            + " L " + (x + w) + " " + (y + h - r)
            + " A " + r + " " + r + " 0 0 1 " + (x + w - r) + " " + (y + h)
            + " L " + (x + r) + " " + (y + h)
            + " A " + r + " " + r + " 0 0 1 " + x + " " + (y + h - r)
            + " L " + x + " " + (y + r)
            + " A " + r + " " + r + " 0 0 1 " + (x + r) + " " + y + " Z "
    }

    readonly property bool softwareRenderer: GraphicsInfo.api === GraphicsInfo.Software
                                             || GraphicsInfo.api === GraphicsInfo.Unknown

    // Qt 6.4's software shape renderer can crash while a path changes, so
    // there the hairline is a plain border in the start colour.
    Rectangle {
        visible: root.softwareRenderer
        anchors.fill: parent
        color: "transparent"
        radius: root._r
        border.width: root.lineWidth
        border.color: root.startColor
    }

    Loader {
        anchors.fill: parent
        active: !root.softwareRenderer
        sourceComponent: Shape {
            antialiasing: true

            ShapePath {
                strokeColor: "transparent"
                strokeWidth: 0
                fillRule: ShapePath.OddEvenFill
                fillGradient: LinearGradient {
                    x1: 0; y1: 0
                    x2: root.diagonal ? root.width : 0
                    y2: root.height
                    GradientStop { position: 0; color: root.startColor }
                    GradientStop { position: 1; color: root.endColor }
                }
                PathSvg {
                    path: root.width > 0 && root.height > 0
                          ? root.roundedRect(0, 0, root.width, root.height, root._r)
                            + root.roundedRect(root.lineWidth, root.lineWidth, root.width - 2 * root.lineWidth,
                                               root.height - 2 * root.lineWidth, root._r - root.lineWidth)
                          : "M 0 0"
                }
            }

        }
    }
}
