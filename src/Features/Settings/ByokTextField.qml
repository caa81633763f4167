import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// A field of the own-model form: no autocorrection, nothing on Return.
// With an `editorText`, the field holds that text (or the end of a long one)
// and its pastes are that text's to take.
TextField {
    id: field
    property EditorText editorText: null
    font: NRType.callout
    color: Brand.primary
    placeholderTextColor: Brand.secondary
    selectionColor: Brand.withOpacity(Brand.lime, 0.4)
    selectedTextColor: Brand.primary
    padding: 12
    inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText | Qt.ImhSensitiveData
    background: NRFormField { focused: field.activeFocus }
    // An address or a key may be long, never a book.
    FieldPaste.rule: editorText !== null ? editorText.pasteRule : FieldRules.passage
    Component.onCompleted: if (editorText !== null) editorText.watchEditor(field)
}
