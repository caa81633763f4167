import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// A text field of the sign-in and reset screens; its title is its placeholder.
TextField {
    id: field
    Accessible.name: placeholderText
    font: NRType.callout
    color: Brand.primary
    placeholderTextColor: Brand.secondary
    selectionColor: Brand.withOpacity(Brand.lime, 0.4)
    selectedTextColor: Brand.primary
    leftPadding: 14; rightPadding: 14; topPadding: 12; bottomPadding: 12
    inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
    background: NRFormField { focused: field.activeFocus }
    FieldPaste.rule: FieldRules.line
}
