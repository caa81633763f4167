import QtQuick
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

    // A rectangular glow, drawn by our own shader: the graphical-effects
    // module would load a shader compiler with it (megabytes, at start-up).
    ShaderEffect {
        visible: root.effectsAvailable
        // The glow fades outward from the rectangle's edge.
        readonly property real glowRadius: root.blur
        readonly property real cornerRadius: Math.max(0, Math.min(Math.min(root.radius, Math.min(root.width, root.height) / 2) + root.blur,
                                                                  Math.min(root.width, root.height) / 2 + glowRadius))
        x: root.offsetX + (root.width - width) / 2
        y: root.offsetY + (root.height - height) / 2
        width: root.width + glowRadius * 2 + cornerRadius * 2
        height: root.height + glowRadius * 2 + cornerRadius * 2
        property color color: root.color
        property real relativeSizeX: width > 0 ? (glowRadius + cornerRadius * 2) / width : 0
        property real relativeSizeY: height > 0 ? relativeSizeX * (width / height) : 0
        property real spread: 0
        fragmentShader: "qrc:/Sorvex/Core/Design/shaders/rectglow.frag.qsb"
    }
    Rectangle {
        visible: !root.effectsAvailable
        x: root.offsetX; y: root.offsetY
        width: root.width; height: root.height
        radius: Math.min(root.radius, Math.min(root.width, root.height) / 2)
        color: Qt.rgba(root.color.r, root.color.g, root.color.b, root.color.a * 0.5)
    }
}
