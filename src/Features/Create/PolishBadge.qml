import QtQuick
import Sorvex

// A small lime capsule label of the polishing sheet ("AI 优化中", the source).
Item {
    id: root
    property string text
    implicitWidth: label.implicitWidth + 16
    implicitHeight: label.implicitHeight + 6
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        antialiasing: true
        color: Brand.withOpacity(Brand.lime, 0.12)
    }
    Text {
        id: label
        anchors.centerIn: parent
        text: root.text
        textFormat: Text.PlainText
        font.pixelSize: NRType.caption2Size
        font.weight: Font.Bold
        color: Brand.lime
    }
}
