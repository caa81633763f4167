import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// A multi-line field of the panel editor whose text the form cuts to its
// limit, on the form-field surface with a placeholder over its top-leading
// corner. Each change goes to `edited`; the field then takes back `value`.
// While an input method composes, nothing is sent or cut.
Item {
    id: root
    property string value
    property string placeholder
    /// How the area takes a paste (`FieldPaste`): cut as its form cuts it.
    required property var pasteRule
    property real minimumHeight: 88
    property alias area: area
    signal edited(string text)

    implicitHeight: Math.max(minimumHeight, area.implicitHeight)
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
        Accessible.name: root.placeholder
        FieldPaste.rule: root.pasteRule
        function sync() {
            if (inputMethodComposing)
                return
            root.edited(text)
            if (text !== root.value)
                text = root.value
        }
        onTextChanged: sync()
        onInputMethodComposingChanged: sync()
        Component.onCompleted: text = root.value
    }
    onValueChanged: if (!area.inputMethodComposing && area.text !== value) area.text = value
    Text {
        objectName: "foldAreaPlaceholder"
        visible: root.value === ""
        x: 12
        y: 14
        width: parent.width - 24
        wrapMode: Text.Wrap
        text: root.placeholder
        font: NRType.footnote
        color: Brand.secondary
    }
}
