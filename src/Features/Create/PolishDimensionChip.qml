import QtQuick
import Sorvex

// One dimension the polish filled in. A dimension the prompt already held is
// drawn in quiet colours; only the accessible name says so in words.
Item {
    id: root
    property string label
    property string value
    property bool inherited: false
    readonly property color tint: inherited ? Brand.secondary : Brand.lime
    implicitWidth: row.implicitWidth + 20
    implicitHeight: row.implicitHeight + 12
    Accessible.role: Accessible.StaticText
    Accessible.name: label + "：" + value + (inherited ? "（原文已含）" : "")

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        antialiasing: true
        color: root.inherited ? Brand.withOpacity(Brand.primary, 0.06) : Brand.withOpacity(Brand.lime, 0.1)
        border.width: 0.5
        border.color: root.inherited ? Brand.withOpacity(Brand.primary, 0.12) : Brand.withOpacity(Brand.lime, 0.3)
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        Text {
            text: root.label
            textFormat: Text.PlainText
            font.pixelSize: NRType.caption2Size
            font.weight: Font.Bold
            color: root.tint
        }
        Text {
            text: root.value
            textFormat: Text.PlainText
            font.pixelSize: NRType.caption2Size
            maximumLineCount: 1
            color: root.tint
        }
    }
}
