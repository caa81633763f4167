import QtQuick
import Sorvex

// A price beside an option, in the mono label style.
Rectangle {
    id: root
    property string text
    property bool selected: false
    implicitWidth: label.implicitWidth + 20
    implicitHeight: label.implicitHeight + 12
    radius: height / 2
    antialiasing: true
    color: selected ? Brand.lime : Brand.withOpacity(Brand.lime, 0.15)
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    Text {
        id: label
        anchors.centerIn: parent
        text: root.text
        textFormat: Text.PlainText
        font.family: NRType.monoLabel.family
        font.pixelSize: NRType.monoLabel.pixelSize
        font.weight: NRType.monoLabel.weight
        font.letterSpacing: NRType.monoTracking
        color: root.selected ? Brand.acidInk : Brand.lime
    }
}
