pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// The profile page: avatar, nickname, password, e-mail and phone, each a
// titled glass card. Rules, labels and actions live in EditProfileController.
Item {
    id: page
    property AppState appState: App.appState
    readonly property alias controller: profile
    readonly property StackView stack: StackView.view

    EditProfileController {
        id: profile
        appState: page.appState
        // The cooldown label ticks only while the page is on screen.
        shown: page.visible && page.Window.window !== null
    }
    // The hub's avatar rules (URL or letter) apply here too.
    ProfileController { id: account; appState: page.appState }
    Component.onCompleted: profile.appear()

    AuroraBackground { anchors.fill: parent }

    NRPageHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        title: "个人资料"
        stack: page.stack
    }

    component SectionLabel: Text {
        Layout.leftMargin: 4
        font.family: NRType.monoLabel.family
        font.pixelSize: NRType.monoLabel.pixelSize
        font.weight: NRType.monoLabel.weight
        font.letterSpacing: NRType.monoTracking
        font.capitalization: Font.AllUppercase
        color: Brand.secondary
    }
    component Card: NRGlassCard {
        id: card
        default property alias content: inner.data
        Layout.fillWidth: true
        radius: 20
        implicitHeight: inner.implicitHeight + 32
        ColumnLayout {
            id: inner
            anchors.fill: parent
            anchors.margins: 16
            spacing: 12
        }
    }
    component Field: TextField {
        id: field
        Layout.fillWidth: true
        font: NRType.callout
        color: Brand.primary
        placeholderTextColor: Brand.secondary
        leftPadding: 12
        rightPadding: 12
        topPadding: 12
        bottomPadding: 12
        selectByMouse: true
        Accessible.name: placeholderText
        background: NRFormField { focused: field.activeFocus }
        FieldPaste.rule: FieldRules.line
    }
    component CodeButton: NRPressableButton {
        id: codeButton
        property bool muted: false
        property real sidePadding: 12
        implicitWidth: codeLabel.implicitWidth + 2 * sidePadding
        implicitHeight: codeLabel.implicitHeight + 20
        Accessible.role: Accessible.Button
        Accessible.name: text
        opacity: enabled || muted ? 1 : 0.5
        background: Rectangle {
            radius: height / 2
            color: codeButton.muted ? Qt.rgba(0.5, 0.5, 0.5, 0.2) : Brand.lime
        }
        contentItem: Text {
            id: codeLabel
            text: codeButton.text
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: NRType.captionSize + 2
            font.weight: Font.Bold
            color: codeButton.muted ? "grey" : Brand.acidInk
        }
    }
    component Note: Text {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        font: NRType.footnote
        color: Brand.secondary
    }

    ScrollView {
        id: scroller
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            x: 16
            width: scroller.availableWidth - 32
            spacing: 20

            Item { implicitHeight: 0 }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 8
                SectionLabel { text: "头像" }
                Card {
                    RowLayout {
                        spacing: 16
                        NRAvatar { size: 64; url: account.avatarUrl; initial: account.avatarInitial }
                        ColumnLayout {
                            spacing: 8
                            NRPressableButton {
                                id: pickButton
                                objectName: "profilePickAvatar"
                                enabled: profile.avatar.canPick
                                opacity: enabled ? 1 : 0.5
                                implicitWidth: pickRow.implicitWidth + 28
                                implicitHeight: pickRow.implicitHeight + 16
                                Accessible.role: Accessible.Button
                                Accessible.name: "更换头像"
                                onClicked: profile.avatar.pick()
                                background: Rectangle { radius: height / 2; color: Brand.lime }
                                contentItem: Item {
                                    Row {
                                        id: pickRow
                                        anchors.centerIn: parent
                                        spacing: 4
                                        NRIcon { anchors.verticalCenter: parent.verticalCenter; name: "photo"; size: NRType.smallIconSize; color: Brand.acidInk }
                                        Text {
                                            text: "更换头像"
                                            font.pixelSize: NRType.captionSize + 2
                                            font.weight: Font.Bold
                                            color: Brand.acidInk
                                        }
                                    }
                                }
                            }
                            Note { objectName: "profileAvatarHint"; text: profile.avatar.hint }
                        }
                        Item { Layout.fillWidth: true }
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 8
                SectionLabel { text: "昵称" }
                Card {
                    Field {
                        objectName: "profileNickname"
                        placeholderText: "1–20 个字符"
                        Accessible.name: "昵称"
                        Accessible.description: placeholderText
                        text: profile.nickname.text
                        onTextEdited: profile.nickname.text = text
                    }
                    NRLimeCTA {
                        objectName: "profileSaveNickname"
                        Layout.fillWidth: true
                        text: profile.nickname.saveLabel
                        enabled: profile.nickname.canSave
                        onClicked: profile.nickname.save()
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 8
                SectionLabel { text: "修改密码" }
                Card {
                    Field {
                        objectName: "profileOldPassword"
                        placeholderText: "原密码"
                        echoMode: TextInput.Password
                        text: profile.password.oldPassword
                        onTextEdited: profile.password.oldPassword = text
                    }
                    Field {
                        objectName: "profileNewPassword"
                        placeholderText: "新密码"
                        echoMode: TextInput.Password
                        text: profile.password.newPassword
                        onTextEdited: profile.password.newPassword = text
                    }
                    Field {
                        objectName: "profileConfirmPassword"
                        placeholderText: "确认新密码"
                        echoMode: TextInput.Password
                        text: profile.password.confirmPassword
                        onTextEdited: profile.password.confirmPassword = text
                    }
                    Text {
                        objectName: "profilePasswordMismatch"
                        visible: profile.password.showsMismatch
                        Layout.fillWidth: true
                        text: "两次输入的新密码不一致"
                        font: NRType.footnote
                        color: Brand.danger
                    }
                    NRLimeCTA {
                        objectName: "profileChangePassword"
                        Layout.fillWidth: true
                        text: profile.password.changeLabel
                        enabled: profile.password.canChange
                        onClicked: profile.password.change()
                    }
                    Note { text: "修改成功后其他设备将自动下线" }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 8
                SectionLabel { text: "绑定邮箱" }
                Card {
                    RowLayout {
                        visible: profile.email.current !== ""
                        spacing: 6
                        NRIcon { name: "envelope.fill"; size: NRType.smallIconSize; color: Brand.lime }
                        Text {
                            text: "当前：" + profile.email.current
                            textFormat: Text.PlainText
                            font: NRType.footnote
                            color: Brand.secondary
                        }
                        Item { Layout.fillWidth: true }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        Field {
                            objectName: "profileEmail"
                            placeholderText: "邮箱地址"
                            text: profile.email.address
                            onTextEdited: profile.email.address = text
                        }
                        CodeButton {
                            objectName: "profileSendEmailCode"
                            text: profile.email.sendLabel
                            enabled: profile.email.canSendCode
                            onClicked: profile.email.sendCode()
                        }
                    }
                    RowLayout {
                        visible: profile.email.codeSent
                        Layout.fillWidth: true
                        spacing: 8
                        Field {
                            objectName: "profileEmailCode"
                            placeholderText: "6 位验证码"
                            text: profile.email.code
                            onTextEdited: profile.email.code = text
                        }
                        CodeButton {
                            objectName: "profileBindEmail"
                            sidePadding: 16
                            text: profile.email.bindLabel
                            enabled: profile.email.canBind
                            onClicked: profile.email.bind()
                        }
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 8
                SectionLabel { text: "绑定手机号" }
                Card {
                    RowLayout {
                        visible: profile.phone.current !== ""
                        spacing: 6
                        NRIcon { name: "phone.fill"; size: NRType.smallIconSize; color: Brand.lime }
                        Text {
                            text: "当前：" + profile.phone.current
                            textFormat: Text.PlainText
                            font: NRType.footnote
                            color: Brand.secondary
                        }
                        Item { Layout.fillWidth: true }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        Field {
                            objectName: "profilePhone"
                            placeholderText: "新手机号"
                            text: profile.phone.number
                            onTextEdited: profile.phone.number = text
                        }
                        CodeButton {
                            objectName: "profileSendPhoneCode"
                            text: profile.phone.sendLabel
                            muted: profile.phone.sendMuted
                            enabled: profile.phone.canSendCode
                            onClicked: profile.phone.sendCode()
                        }
                    }
                    RowLayout {
                        visible: profile.phone.codeSent
                        Layout.fillWidth: true
                        spacing: 8
                        Field {
                            objectName: "profilePhoneCode"
                            placeholderText: "6 位验证码"
                            text: profile.phone.code
                            onTextEdited: profile.phone.code = text
                        }
                        CodeButton {
                            objectName: "profileChangePhone"
                            sidePadding: 16
                            text: profile.phone.changeLabel
                            enabled: profile.phone.canChange
                            onClicked: profile.phone.change()
                        }
                    }
                }
            }

            Item { implicitHeight: 16 }
        }
    }
}
