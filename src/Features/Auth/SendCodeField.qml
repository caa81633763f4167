import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// A text field with its send-code button beside it, as the sign-in screen
// (phone code) and the password-reset screen (e-mail code) both have it.
// The sign-in look greys the button while a request runs or the cooldown
// counts (`blocked`); the reset look (`compact`) is smaller and dims the
// button while it is disabled.
Row {
    id: root
    property alias text: field.text
    property alias placeholderText: field.placeholderText
    property alias inputMethodHints: field.inputMethodHints
    property alias fieldObjectName: field.objectName
    property alias buttonObjectName: button.objectName
    property string buttonTitle
    property bool buttonEnabled: true
    property bool blocked: false
    property bool compact: false
    /// The field itself, e.g. to give it the focus.
    readonly property alias field: field
    signal textEdited()
    signal accepted()
    signal sendClicked()

    spacing: compact ? 8 : 10

    AuthField {
        id: field
        width: root.width - button.width - root.spacing
        onTextEdited: root.textEdited()
        onAccepted: root.accepted()
    }
    NRPressableButton {
        id: button
        anchors.verticalCenter: parent.verticalCenter
        enabled: root.buttonEnabled
        text: root.buttonTitle
        Accessible.name: text
        implicitWidth: root.compact ? label.implicitWidth + 24 : Math.max(112, label.implicitWidth + 28)
        implicitHeight: label.implicitHeight + (root.compact ? 20 : 24)
        opacity: root.compact && !enabled ? 0.5 : 1
        onClicked: root.sendClicked()
        background: Rectangle {
            radius: height / 2
            color: root.blocked ? Qt.rgba(0.5, 0.5, 0.5, 0.2) : Brand.lime
        }
        contentItem: Item {
            Text {
                id: label
                anchors.centerIn: parent
                text: button.text
                font.pixelSize: root.compact ? NRType.captionSize + 2 : NRType.callout.pixelSize
                font.weight: root.compact ? Font.Bold : Font.Medium
                color: root.blocked ? "gray" : Brand.acidInk
            }
        }
    }
}
