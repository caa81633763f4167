import QtQuick
import QtQuick.Layouts
import Sorvex

// One figure of the overview: its symbol, the rolling number and its title.
Item {
    id: root
    property string title
    property string icon
    property color tint: Brand.lime
    property var value: 0

    implicitHeight: column.implicitHeight + 32
    Accessible.role: Accessible.StaticText
    Accessible.name: title + " " + NRDesign.plainInteger(value)

    NRGlassCard { anchors.fill: parent; radius: 20 }
    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8
        NRIcon { name: root.icon; size: 16; color: root.tint }
        NRCountUpText {
            value: root.value
            font.pixelSize: 30
            font.weight: Font.Black
            color: root.tint
        }
        Text {
            text: root.title
            font: NRType.footnote
            color: Brand.secondary
        }
    }
}
