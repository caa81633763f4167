import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// A one-line field of the new fold sheet whose text the form cuts to its
// limit. Each change goes to `edited`; the field then takes back the form's
// `value`. While an input method composes, nothing is sent or cut: the
// composition ends first.
TextField {
    id: field
    /// What the form keeps for this field.
    property string value
    /// The field's name for a screen reader: the title over it; the
    /// placeholder, an example, is its description.
    property string label
    signal edited(string text)

    font: NRType.callout
    color: Brand.primary
    placeholderTextColor: Brand.secondary
    leftPadding: 12
    rightPadding: 12
    implicitHeight: 44
    selectByMouse: true
    Accessible.name: label !== "" ? label : placeholderText
    Accessible.description: label !== "" ? placeholderText : ""
    background: NRFormField { focused: field.activeFocus }

    function sync() {
        if (field.inputMethodComposing)
            return
        field.edited(field.text)
        if (field.text !== field.value)
            field.text = field.value
    }
    onTextChanged: sync()
    onInputMethodComposingChanged: sync()
    onValueChanged: {
        if (!field.inputMethodComposing && field.text !== field.value)
            field.text = field.value
    }
}
