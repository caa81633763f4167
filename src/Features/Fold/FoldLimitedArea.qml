import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// A multi-line field of the panel editor whose text the form cuts to its
// limit, on the form-field surface with a placeholder over its top-leading
// corner. The area holds `editorText` (the form's text, or the end of a long
// one, with the note under it), whose pastes and limit it takes.
ColumnLayout {
    id: root
    required property EditorText editorText
    property string placeholder
    /// The area's name for a screen reader: the title over it; the
    /// placeholder is its description.
    property string label
    property real minimumHeight: 88
    property alias area: area
    spacing: 6

    Item {
        Layout.fillWidth: true
        implicitHeight: Math.max(root.minimumHeight, area.implicitHeight)
        NRFormField { anchors.fill: parent; focused: area.activeFocus }
        TextArea {
            id: area
            anchors.fill: parent
            padding: 8
            wrapMode: TextEdit.Wrap
            font: NRType.callout
            color: Brand.primary
            selectByMouse: true
            background: null
            Accessible.name: root.label !== "" ? root.label : root.placeholder
            Accessible.description: root.label !== "" ? root.placeholder : ""
            Component.onCompleted: root.editorText.watchEditor(area)
        }
        Text {
            objectName: "foldAreaPlaceholder"
            visible: !root.editorText.hasInput
            x: 12
            y: 14
            width: parent.width - 24
            wrapMode: Text.Wrap
            text: root.placeholder
            font: NRType.footnote
            color: Brand.secondary
        }
    }
    NRUnshownNote { Layout.fillWidth: true; editorText: root.editorText; editor: area }
}
