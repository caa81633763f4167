import QtQuick
import Qt5Compat.GraphicalEffects as GE
import Sorvex

// The soft shadow of a rounded rectangle the size of this item: `color`
// blurred over `blur` points and moved by `offsetX`/`offsetY`. Place it
// under the surface it belongs to. Where shaders cannot draw, a faint plate
// of the same shape stands in.
Item {
    id: root
    property real radius: 0
    property real blur: 10
    property real offsetX: 0
    property real offsetY: 0
    property color color: Qt.rgba(0, 0, 0, 0.25)

    readonly property bool effectsAvailable: GraphicsInfo.api !== GraphicsInfo.Software
                                             && GraphicsInfo.api !== GraphicsInfo.Unknown
    enabled: false

    GE.RectangularGlow {
        visible: root.effectsAvailable
        x: root.offsetX; y: root.offsetY
        width: root.width; height: root.height
        // The glow fades outward from the rectangle's edge.
        glowRadius: root.blur
        spread: 0
        cornerRadius: Math.min(root.radius, Math.min(root.width, root.height) / 2) + root.blur
        color: root.color
    }
    Rectangle {
        visible: !root.effectsAvailable
        x: root.offsetX; y: root.offsetY
        width: root.width; height: root.height
        radius: Math.min(root.radius, Math.min(root.width, root.height) / 2)
        color: Qt.rgba(root.color.r, root.color.g, root.color.b, root.color.a * 0.5)
    }
}
