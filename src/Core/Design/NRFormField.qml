import QtQuick
import Sorvex

// The background of an input: glass in a rounded rectangle (radius 16), the
// capsule hairline and a lime focus ring with a glow that fades in 0.2 s.
// Use as a TextField/TextArea background (min height 44 is the field's).
Item {
    id: root
    property bool focused: false
    implicitHeight: 44

    NRGlass { anchors.fill: parent; radius: 16; edgeWidth: 0.5 }
    // The glow: a soft lime halo behind the ring.
    Rectangle {
        anchors.fill: parent
        anchors.margins: -6
        radius: 22
        color: "transparent"
        border.width: 6
        border.color: Brand.withOpacity(Brand.lime, 0.3 * 0.35)
        opacity: ring.opacity
    }
    Rectangle {
        id: ring
        // Centred on the outline: half the 1.5 pt line lies outside the frame.
        anchors.fill: parent
        anchors.margins: -0.75
        radius: 16.75
        color: "transparent"
        border.width: 1.5
        border.color: Brand.withOpacity(Brand.lime, 0.5)
        antialiasing: true
        opacity: root.focused ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
    }
}
