import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// A field of the own-model form: no autocorrection, nothing on Return.
TextField {
    id: field
    font: NRType.callout
    color: Brand.primary
    placeholderTextColor: Brand.secondary
    selectionColor: Brand.withOpacity(Brand.lime, 0.4)
    selectedTextColor: Brand.primary
    padding: 12
    inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText | Qt.ImhSensitiveData
    background: NRFormField { focused: field.activeFocus }
    // An address or a key may be long, never a book.
    FieldPaste.rule: FieldRules.passage
}
