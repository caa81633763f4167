import QtQuick
import Sorvex

// The pointer-hover lift of cards and tiles: 1.5 % larger and a soft shadow
// while hovered, 0.15 s ease-out. Wrap the card in it.
Item {
    id: root
    default property alias content: holder.data
    readonly property bool hovering: hover.hovered
    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    HoverHandler { id: hover }

    Item {
        id: lifted
        anchors.fill: parent
        scale: root.hovering ? 1.015 : 1.0
        Behavior on scale { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }
        // The shadow, 5 below, fading in with the hover.
        NRShadow {
            anchors.fill: parent
            radius: 20
            blur: 10
            offsetY: 5
            color: Qt.rgba(0, 0, 0, 0.22)
            opacity: root.hovering ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }
        }
        Item { id: holder; anchors.fill: parent }
    }
}
