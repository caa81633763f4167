import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import Qt5Compat.GraphicalEffects
import Sorvex

// The password-reset sheet: a code mailed to the account's address, then the
// new password. A success closes the sheet; the user stays signed out.
Popup {
    id: sheet
    objectName: "resetPasswordSheet"
    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.max(480, Math.min(560, (parent ? parent.width : 560) - 40))
    height: Math.max(380, Math.min(560, (parent ? parent.height : 560) - 40))
    padding: 0
    closePolicy: Popup.CloseOnEscape

    // A fresh form each time the sheet opens.
    onAboutToShow: formLoader.active = true
    onClosed: formLoader.active = false

    background: Rectangle {
        id: sheetSurface
        radius: 16
        color: Brand.windowBackground
        border.width: 0.5
        border.color: Brand.hairline
        AuroraBackground {
            anchors.fill: parent
            anchors.margins: 1
            spotlight: false
            visible: sheet.visible
            // Rounded like the sheet where the renderer can mask.
            layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
            layer.effect: OpacityMask {
                maskSource: Rectangle { width: sheetSurface.width - 2; height: sheetSurface.height - 2; radius: 15 }
            }
        }
    }

    contentItem: Loader {
        id: formLoader
        active: false
        sourceComponent: Item {
            Accessible.role: Accessible.Dialog
            Accessible.name: "忘记密码"
            ResetPasswordController {
                id: reset
                appState: App.appState
                onFinished: sheet.close()
            }

            Item {
                id: titleBar
                width: parent.width
                height: 52
                NRGlassCloseButton {
                    objectName: "closeResetButton"
                    x: 14
                    anchors.verticalCenter: parent.verticalCenter
                    onClicked: sheet.close()
                }
                Text {
                    anchors.centerIn: parent
                    text: "忘记密码"
                    font: NRType.headline
                    color: Brand.primary
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
            }

            ScrollView {
                id: scroller
                anchors.top: titleBar.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                contentWidth: availableWidth
                ScrollBar.vertical.policy: ScrollBar.AlwaysOn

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
                            Row {
                                width: parent.width
                                spacing: 8
                                AuthField {
                                    objectName: "emailField"
                                    width: parent.width - sendButton.width - 8
                                    placeholderText: "账号绑定的邮箱"
                                    inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                                    text: reset.email
                                    onTextEdited: reset.email = text
                                }
                                NRPressableButton {
                                    id: sendButton
                                    objectName: "sendResetCodeButton"
                                    anchors.verticalCenter: parent.verticalCenter
                                    enabled: reset.canSend
                                    text: reset.sendTitle
                                    Accessible.name: text
                                    implicitWidth: sendLabel.implicitWidth + 24
                                    implicitHeight: sendLabel.implicitHeight + 20
                                    opacity: enabled ? 1 : 0.5
                                    onClicked: reset.sendCode()
                                    background: Rectangle { radius: height / 2; color: Brand.lime }
                                    contentItem: Item {
                                        Text {
                                            id: sendLabel
                                            anchors.centerIn: parent
                                            text: sendButton.text
                                            font.pixelSize: NRType.captionSize + 2
                                            font.weight: Font.Bold
                                            color: Brand.acidInk
                                        }
                                    }
                                }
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
}
