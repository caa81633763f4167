import QtQuick
import Sorvex

// Shown while the session is being looked up at start. The window's backdrop
// lies behind it; nothing here takes input.
Item {
    id: root
    Column {
        anchors.centerIn: parent
        spacing: 20
        NRLogoMark { size: 88; anchors.horizontalCenter: parent.horizontalCenter }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Sorvex"
            font: NRType.title2
            color: Brand.inkText
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "一句话，成就每一帧"
            font: NRType.footnote
            color: Brand.inkText2
        }
    }
}
