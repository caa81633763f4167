import QtQuick
import Sorvex

// A status word in a capsule: "lime", "danger" or "pending".
Rectangle {
    id: root
    property string text
    property string tone: "pending"
    implicitWidth: label.implicitWidth + 16
    implicitHeight: label.implicitHeight + 6
    radius: height / 2
    color: tone === "lime" ? Brand.lime : tone === "danger" ? Brand.danger : Brand.pending
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    Text {
        id: label
        anchors.centerIn: parent
        text: root.text
        textFormat: Text.PlainText
        font.pixelSize: NRType.caption2Size
        font.weight: Font.Bold
        color: root.tone === "lime" ? Brand.acidInk : "white"
    }
}
