import QtQuick
import Sorvex

// What a list page shows in place of an empty list: the symbol with its
// rising dots, a line of text and, when given, a smaller hint; centred over
// the full width, 80 points below the top of the page's column. It has no
// action: a page that offers one places it below.
Item {
    id: root
    /// A symbol of the icon set.
    property string icon
    property string text
    /// Absent when empty: no third line then.
    property string hint

    implicitWidth: column.implicitWidth
    implicitHeight: column.y + column.implicitHeight
    Accessible.role: Accessible.StaticText
    Accessible.name: hint !== "" ? text + "，" + hint : text

    Column {
        id: column
        y: 80
        width: parent.width
        spacing: 12

        NRBubbleDissolve {
            anchors.horizontalCenter: parent.horizontalCenter
            systemImage: root.icon
            size: 44
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: NRDesign.drawableText(root.text)
            textFormat: Text.PlainText
            font: NRType.callout
            color: Brand.secondary
        }
        Text {
            visible: root.hint !== ""
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.hint
            textFormat: Text.PlainText
            font: NRType.footnote
            color: Brand.withOpacity(Brand.primary, 0.35)
        }
    }
}
