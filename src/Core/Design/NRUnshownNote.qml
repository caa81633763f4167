import QtQuick
import QtQuick.Layouts
import Sorvex

// Under an editor that holds only the end of a long text (EditorText): how
// much lies before it and what becomes of it, and "清除" to empty it all. Shown
// while there is a note. It shows up as a paste lands, its words often drawn
// for the first time in the run: drawn natively, they go to a small glyph
// cache of their own, where the distance-field cache would grow its whole
// texture again (a tenth of a second and more under a software renderer).
RowLayout {
    id: root
    required property EditorText editorText
    /// After "清除": where the focus goes back to.
    property Item editor: null
    objectName: "hiddenTextNote"
    visible: editorText.hiddenNote !== ""
    spacing: 6
    NRIcon { name: "doc.text"; size: 12; color: Brand.secondary }
    Text {
        objectName: "hiddenTextNoteText"
        Layout.fillWidth: true
        // Over two lines where the editor is narrow (a side panel), never cut.
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        text: root.editorText.hiddenNote
        textFormat: Text.PlainText
        renderType: Text.NativeRendering
        font: NRType.footnote
        color: Brand.secondary
        wrapMode: Text.Wrap
    }
    NRPressableButton {
        objectName: "clearLongText"
        Accessible.name: "清除全部文字"
        implicitWidth: clearLabel.implicitWidth + 12
        implicitHeight: clearLabel.implicitHeight + 6
        onClicked: {
            root.editorText.clearInput()
            if (root.editor)
                root.editor.forceActiveFocus()
        }
        contentItem: Text {
            id: clearLabel
            text: "清除"
            renderType: Text.NativeRendering
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: NRType.footnote.pixelSize
            font.weight: Font.DemiBold
            color: Brand.primary
        }
    }
}
