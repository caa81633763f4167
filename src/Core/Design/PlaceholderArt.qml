import QtQuick
import Qt5Compat.GraphicalEffects as GE
import Sorvex

// A stand-in picture coloured from the prompt, the same on every machine.
// It does not clip itself; callers clip it to their frame.
Item {
    id: root
    property string prompt
    /// The sparkle at the centre; off where something else sits there (a play mark).
    property bool glyph: true
    readonly property real hue: NRDesign.promptHue(prompt)
    readonly property real hue2: (hue + 0.18) % 1
    readonly property bool effectsAvailable: GraphicsInfo.api !== GraphicsInfo.Software
                                             && GraphicsInfo.api !== GraphicsInfo.Unknown

    // The diagonal gradient: a horizontal gradient on a square turned to the
    // frame's diagonal. Plain rectangles, because Qt 6.4's shape item can crash
    // when it is resized while it draws.
    Item {
        anchors.fill: parent
        clip: true
        Rectangle {
            readonly property real diagonal: Math.sqrt(root.width * root.width + root.height * root.height)
            width: diagonal
            height: diagonal
            anchors.centerIn: parent
            rotation: Math.atan2(root.height, root.width) * 180 / Math.PI
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Qt.hsva(root.hue, 0.7, 0.55, 1) }
                GradientStop { position: 0.5; color: Brand.ink }
                GradientStop { position: 1; color: Qt.hsva(root.hue2, 0.8, 0.4, 1) }
            }
        }
    }
    // The neon glow: 120 wide (at most the height), moved 30 right and 40 up.
    GE.RadialGradient {
        readonly property real d: Math.min(120, root.height)
        visible: root.effectsAvailable
        width: d + 160; height: d + 160
        x: (root.width - width) / 2 + 30
        y: (root.height - height) / 2 - 40
        gradient: Gradient {
            GradientStop { position: 0.0; color: Brand.withOpacity(Brand.neon, 0.35) }
            GradientStop { position: 0.25; color: Brand.withOpacity(Brand.neon, 0.3) }
            GradientStop { position: 0.5; color: "transparent" }
        }
    }
    Rectangle {
        readonly property real d: Math.min(120, root.height)
        visible: !root.effectsAvailable
        width: d; height: d; radius: d / 2
        x: (root.width - width) / 2 + 30
        y: (root.height - height) / 2 - 40
        color: Brand.withOpacity(Brand.neon, 0.18)
    }
    NRIcon { anchors.centerIn: parent; visible: root.glyph; name: "sparkles"; size: 28; color: Brand.withOpacity(Brand.neon, 0.9) }
}
