import QtQuick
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
    // The glyph, drawn in a 100 × 100 box and painted at the tile's size
    // (antialiased by the painter, so no multisampled layer is needed). Not an
    // Image: the first image the program decodes loads every image format
    // plugin there is, and the first screens show no other.
    NRIconItem {
        anchors.fill: parent
        name: "sorvex.logo"
        color: "#0A0C04"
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
