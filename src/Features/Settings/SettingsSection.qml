import QtQuick
import QtQuick.Layouts
import Sorvex

// A section of the settings page: a small upper-case header over a glass
// card whose rows are the default property.
ColumnLayout {
    id: root
    property string title
    default property alias rows: card.data

    Layout.fillWidth: true
    spacing: 8

    Text {
        Layout.leftMargin: 4
        text: root.title
        textFormat: Text.PlainText
        font.family: NRType.monoLabel.family
        font.pixelSize: NRType.monoLabel.pixelSize
        font.weight: NRType.monoLabel.weight
        font.letterSpacing: NRType.monoTracking
        font.capitalization: Font.AllUppercase
        color: Brand.secondary
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Item {
        Layout.fillWidth: true
        implicitHeight: card.implicitHeight
        NRGlassCard { anchors.fill: parent; radius: 20 }
        ColumnLayout {
            id: card
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 0
        }
    }
}
