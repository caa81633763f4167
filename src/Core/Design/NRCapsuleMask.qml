import QtQuick
import QtQuick.Shapes

// A hit area in the shape of a rounded rectangle (a capsule by default), for
// Item.containmentMask: clicks in the frame's corners outside it miss.
Shape {
    id: root
    property real radius: height / 2
    containsMode: Shape.FillContains
    // Only a hit area: never drawn, so the software shape renderer never touches it.
    visible: false
    ShapePath {
        strokeWidth: -1
        fillColor: "transparent"
        PathSvg {
            path: {
                const w = root.width, h = root.height
                const r = Math.max(0, Math.min(root.radius, w / 2, h / 2))
                if (w <= 0 || h <= 0)
                    return "M 0 0"
                return "M " + r + " 0 L " + (w - r) + " 0 A " + r + " " + r + " 0 0 1 " + w + " " + r
                    + " L " + w + " " + (h - r) + " A " + r + " " + r + " 0 0 1 " + (w - r) + " " + h
                    + " L " + r + " " + h + " A " + r + " " + r + " 0 0 1 0 " + (h - r)
                    + " L 0 " + r + " A " + r + " " + r + " 0 0 1 " + r + " 0 Z"
            }
        }
    }
}
