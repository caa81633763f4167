import QtQuick
import Sorvex

// The faint tinted background of list rows and cards, with the card hairline.
Item {
    id: root
    property real radius: 20
    Rectangle {
        anchors.fill: parent
        radius: root.radius
        antialiasing: true
        color: Brand.withOpacity(Brand.primary, 0.05)
    }
    NREdgeStroke {
        anchors.fill: parent
        radius: root.radius
        diagonal: true
        startColor: Brand.glassEdgeTop
        endColor: Brand.glassEdgeBottom
    }
}
