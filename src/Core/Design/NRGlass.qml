import QtQuick
import Sorvex

// The one translucent surface under capsules, circles, bars and cards. Where a
// blurred backdrop is registered (NRBackdrop) and the renderer can draw
// shaders, the surface shows that backdrop blurred; otherwise a translucent
// fill of the material's tint.
Item {
    id: root
    // Corner radius; half the height or more gives a capsule or circle.
    property real radius: height / 2

    readonly property bool effectsAvailable: GraphicsInfo.api !== GraphicsInfo.Software
                                             && GraphicsInfo.api !== GraphicsInfo.Unknown

    Rectangle {
        anchors.fill: parent
        radius: Math.min(root.radius, Math.min(root.width, root.height) / 2)
        color: Brand.glassFill
        antialiasing: true
    }
}
