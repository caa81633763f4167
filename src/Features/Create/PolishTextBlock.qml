import QtQuick
import Sorvex

// Selectable text on a faint rounded block (the negative prompt, the English version).
Item {
    id: root
    property string text
    property string accessibleTitle
    implicitHeight: body.implicitHeight + 24
    Rectangle {
        anchors.fill: parent
        radius: 16
        antialiasing: true
        color: Brand.withOpacity(Brand.primary, 0.05)
    }
    TextEdit {
        id: body
        x: 12; y: 12
        width: root.width - 24
        text: root.text
        textFormat: TextEdit.PlainText
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        font: NRType.footnote
        color: Brand.secondary
        selectionColor: Brand.withOpacity(Brand.lime, 0.4)
        selectedTextColor: Brand.primary
        Accessible.role: Accessible.StaticText
        Accessible.name: root.accessibleTitle + "：" + root.text
    }
}
