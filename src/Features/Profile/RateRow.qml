import QtQuick
import QtQuick.Layouts
import Sorvex

// One rate of the price list: label, optional hint, the value in lime; a
// divider under it unless it is the last of its card.
Item {
    id: root
    property string label
    property string hint
    property string value
    property bool divider: false

    implicitHeight: line.implicitHeight + 28
    Accessible.role: Accessible.StaticText
    Accessible.name: label + " " + value

    RowLayout {
        id: line
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12
        Text {
            text: root.label
            textFormat: Text.PlainText
            font: NRType.callout
            color: Brand.primary
        }
        Text {
            visible: root.hint !== ""
            Layout.fillWidth: true
            text: root.hint
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: NRType.captionSize
            color: Brand.withOpacity(Brand.primary, 0.35)
        }
        Item { Layout.fillWidth: root.hint === ""; implicitWidth: 8 }
        Text {
            text: root.value
            textFormat: Text.PlainText
            font.family: NRType.monoLabel.family
            font.pixelSize: NRType.monoLabel.pixelSize
            font.weight: NRType.monoLabel.weight
            font.letterSpacing: NRType.monoTracking
            color: Brand.lime
        }
    }
    Rectangle {
        visible: root.divider
        anchors.bottom: parent.bottom
        x: 16
        width: parent.width - 16
        height: 0.5
        color: Brand.withOpacity(Brand.hairline, 0.4)
    }
}
