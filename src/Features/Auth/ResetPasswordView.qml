import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// The password-reset sheet: a code mailed to the account's address, then the
// new password. A success closes the sheet; the user stays signed out.
NRSheet {
    id: sheet
    objectName: "resetPasswordSheet"
    title: "忘记密码"
    closeButton: true
    aurora: true
    // A fresh form each time the sheet opens; no field takes the focus on its own.
    freshEachOpen: true
    focusFirstField: false

    Item {
        Accessible.role: Accessible.Dialog
        Accessible.name: "忘记密码"
        ResetPasswordController {
            id: reset
            appState: App.appState
            onFinished: sheet.close()
        }

        ScrollView {
            id: scroller
            anchors.fill: parent
            contentWidth: availableWidth
            // A track only when the form is taller than the sheet.
            ScrollBar.vertical.policy: ScrollBar.AsNeeded

            Column {
                x: 16
                width: scroller.availableWidth - 32
                topPadding: 4
                bottomPadding: 16
                spacing: 20

                Text {
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: "验证码将发送到你账号绑定的邮箱；重置成功后所有设备需重新登录。"
                    font: NRType.footnote
                    color: Brand.secondary
                }

                Item {
                    width: parent.width
                    implicitHeight: codeCard.implicitHeight + 32
                    NRGlassCard { anchors.fill: parent; radius: 20 }
                    Column {
                        id: codeCard
                        x: 16; y: 16
                        width: parent.width - 32
                        spacing: 12
                        SendCodeField {
                            width: parent.width
                            compact: true
                            fieldObjectName: "emailField"
                            buttonObjectName: "sendResetCodeButton"
                            placeholderText: "账号绑定的邮箱"
                            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                            text: reset.email
                            onTextEdited: reset.email = text
                            buttonTitle: reset.sendTitle
                            buttonEnabled: reset.canSend
                            onSendClicked: reset.sendCode()
                        }
                        AuthField {
                            objectName: "resetCodeField"
                            visible: reset.codeSent
                            width: parent.width
                            placeholderText: "6 位验证码"
                            text: reset.code
                            onTextEdited: reset.code = text
                        }
                    }
                }

                Item {
                    width: parent.width
                    implicitHeight: passwordCard.implicitHeight + 32
                    NRGlassCard { anchors.fill: parent; radius: 20 }
                    Column {
                        id: passwordCard
                        x: 16; y: 16
                        width: parent.width - 32
                        spacing: 12
                        AuthField {
                            objectName: "newPasswordField"
                            width: parent.width
                            placeholderText: "新密码（至少 8 位）"
                            echoMode: TextInput.Password
                            text: reset.newPassword
                            onTextEdited: reset.newPassword = text
                        }
                        AuthField {
                            objectName: "confirmPasswordField"
                            width: parent.width
                            placeholderText: "确认新密码"
                            echoMode: TextInput.Password
                            text: reset.confirmPassword
                            onTextEdited: reset.confirmPassword = text
                        }
                        Text {
                            visible: reset.passwordsDiffer
                            width: parent.width
                            text: "两次输入的新密码不一致"
                            font: NRType.footnote
                            color: Brand.danger
                        }
                    }
                }

                Text {
                    objectName: "resetErrorRow"
                    visible: reset.hasError
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: reset.errorText
                    textFormat: Text.PlainText
                    font: NRType.footnote
                    color: Brand.danger
                }

                NRLimeCTA {
                    objectName: "resetSubmitButton"
                    width: parent.width
                    text: "重置密码"
                    busy: reset.isSubmitting
                    enabled: reset.canSubmit
                    onClicked: reset.submit()
                }
            }
        }
    }
}
