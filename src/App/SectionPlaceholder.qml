import QtQuick
import Sorvex

// The page of a section whose own page is not part of the program yet.
Item {
    id: root
    property string title
    property string icon
    Column {
        anchors.centerIn: parent
        spacing: 12
        NRIcon { name: root.icon; size: 40; color: Brand.lime; anchors.horizontalCenter: parent.horizontalCenter }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.title
            textFormat: Text.PlainText
            font: NRType.title2
            color: Brand.primary
        }
    }
}
