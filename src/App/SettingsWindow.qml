import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// The settings window. It is given the application state and nothing else.
Window {
    id: window
    required property AppState appState
    width: 560
    height: 600
    minimumWidth: 520
    minimumHeight: 520
    title: "设置"
    color: Brand.windowBackground

    Column {
        anchors.centerIn: parent
        spacing: 12
        NRIcon { name: "gearshape.fill"; size: 36; color: Brand.lime; anchors.horizontalCenter: parent.horizontalCenter }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "设置"
            font: NRType.title2
            color: Brand.primary
        }
    }
}
