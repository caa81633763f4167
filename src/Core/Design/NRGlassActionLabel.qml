import QtQuick
import Sorvex

// The face of one action of the glass action bar: icon over a one-line title,
// coloured by tone ("normal", "accent", "danger"); stretches to share the bar.
Item {
    id: root
    property string icon
    property string title
    property string tone: "normal"
    readonly property color toneColor: tone === "accent" ? Brand.lime : tone === "danger" ? Brand.danger : Brand.primary
    implicitWidth: Math.max(iconItem.width, titleText.implicitWidth)
    implicitHeight: column.implicitHeight + 16
    Column {
        id: column
        anchors.centerIn: parent
        spacing: 3
        NRIcon { id: iconItem; name: root.icon; size: 22; color: root.toneColor; anchors.horizontalCenter: parent.horizontalCenter }
        Text {
            id: titleText
            text: root.title
            textFormat: Text.PlainText
            font.pixelSize: NRType.caption2Size
            font.weight: Font.Medium
            color: root.toneColor
            maximumLineCount: 1
            wrapMode: Text.NoWrap
            anchors.horizontalCenter: parent.horizontalCenter
        }
    }
}
