import QtQuick
import Sorvex

// The play mark over a video's picture: a filled white triangle on a dark
// disc with a soft shadow, readable on a light frame as on a dark one.
// It takes no clicks; the picture under it does.
Item {
    id: root
    property real size: 52
    implicitWidth: size
    implicitHeight: size
    enabled: false
    Accessible.ignored: true

    NRShadow {
        anchors.fill: parent
        radius: width / 2
        blur: 10
        color: Qt.rgba(0, 0, 0, 0.35)
    }
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        antialiasing: true
        color: Qt.rgba(0, 0, 0, 0.55)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.25)
    }
    NRIcon {
        anchors.centerIn: parent
        // The triangle's weight sits left of its box: nudged right to look centred.
        anchors.horizontalCenterOffset: root.size * 0.04
        name: "play.fill"
        size: root.size * 0.42
        color: "white"
    }
}
