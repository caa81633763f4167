import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// A white symbol in a 28-point translucent circle; the hit area is 44 points.
NRPressableButton {
    id: root
    pressedScale: 0.92
    implicitWidth: 44
    implicitHeight: 44
    opacity: enabled ? 1 : 0.5
    contentItem: Item {
        Rectangle {
            anchors.centerIn: parent
            width: 28
            height: 28
            radius: 14
            color: Qt.rgba(1, 1, 1, 0.12)
            NRIcon {
                anchors.centerIn: parent
                name: root.icon.name
                size: 12
                color: "white"
            }
        }
    }
}
