import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// The sign-in screen: a brand panel on the left, the form on the right. Its
// state starts afresh each time it is shown; the SMS cooldown lives in AppState.
Item {
    id: root

    LoginController {
        id: login
        appState: App.appState
    }

    // The ground under both columns, one surface without a seam where the form
    // column begins, is the window's: its aurora with the spotlight and the
    // lime glow from the bottom-leading corner while this screen shows.

    // Brand panel -------------------------------------------------------------
    Item {
        id: brandPanel
        anchors.left: parent.left
        anchors.right: formColumn.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom

        Column {
            anchors.centerIn: parent
            spacing: 16
            NRLogoMark { size: 104; anchors.horizontalCenter: parent.horizontalCenter }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Sorvex"
                font.pixelSize: 34
                font.weight: Font.Bold
                color: Brand.inkText
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "一句话，成就每一帧"
                font: NRType.callout
                color: Brand.inkText2
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                topPadding: 8
                text: "不限行业，一句话成图"
                font: NRType.footnote
                color: Brand.inkText2
            }
        }
        // The version text; five quick taps reveal the demo entry.
        Text {
            objectName: "versionText"
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.margins: 16
            leftPadding: 48; rightPadding: 48; topPadding: 10; bottomPadding: 10
            text: login.versionText
            font.pixelSize: NRType.caption2Size
            color: Brand.secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            MouseArea {
                anchors.fill: parent
                onClicked: login.registerVersionTap()
            }
        }
    }

    // Form column -------------------------------------------------------------
    Item {
        id: formColumn
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: Math.max(440, Math.min(560, root.width - 380 >= 500 ? 500 : root.width - 380))

        Flickable {
            id: scroller
            anchors.fill: parent
            contentWidth: width
            contentHeight: Math.max(height, stack.implicitHeight + 40)
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            Item {
                width: scroller.width
                height: scroller.contentHeight

                Column {
                    id: stack
                    anchors.centerIn: parent
                    width: Math.min(400, parent.width - 40)
                    spacing: 20

                    Item {
                        id: card
                        width: parent.width
                        implicitHeight: cardColumn.implicitHeight + 48
                        NRGlassCard { anchors.fill: parent; radius: 28 }

                        Column {
                            id: cardColumn
                            x: 24; y: 24
                            width: parent.width - 48
                            spacing: 20

                            AuthSegmented {
                                objectName: "methodPicker"
                                width: parent.width
                                title: "登录方式"
                                segments: ["账号密码", "手机号"]
                                currentIndex: login.tab
                                onPicked: index => login.tab = index
                            }

                            // Password form
                            Column {
                                visible: login.tab === 0
                                width: parent.width
                                spacing: 14
                                AuthSegmented {
                                    objectName: "modePicker"
                                    width: parent.width
                                    title: "模式"
                                    segments: ["登录", "注册"]
                                    currentIndex: login.isRegister ? 1 : 0
                                    onPicked: index => login.isRegister = index === 1
                                }
                                AuthField {
                                    objectName: "usernameField"
                                    width: parent.width
                                    placeholderText: "用户名"
                                    text: login.username
                                    onTextEdited: login.username = text
                                    onAccepted: login.submit()
                                }
                                AuthField {
                                    objectName: "passwordField"
                                    width: parent.width
                                    placeholderText: "密码"
                                    echoMode: TextInput.Password
                                    text: login.password
                                    onTextEdited: login.password = text
                                    onAccepted: login.submit()
                                }
                                // Register mode's extra field and note, made the
                                // first time that mode is chosen and kept.
                                Loader {
                                    width: parent.width
                                    visible: login.isRegister
                                    active: false
                                    readonly property bool wanted: login.isRegister
                                    onWantedChanged: if (wanted) active = true
                                    Component.onCompleted: if (wanted) active = true
                                    sourceComponent: Column {
                                        spacing: 14
                                        AuthField {
                                            objectName: "inviteField"
                                            width: parent.width
                                            placeholderText: "邀请码（选填）"
                                            text: login.inviteRef
                                            onTextEdited: login.inviteRef = text
                                            onAccepted: login.submit()
                                        }
                                        Text {
                                            width: parent.width
                                            wrapMode: Text.Wrap
                                            text: "注册即赠 100 积分 · 邀请好友双方各得 50 积分"
                                            font: NRType.footnote
                                            color: Brand.secondary
                                        }
                                    }
                                }
                                Item {
                                    visible: !login.isRegister
                                    width: parent.width
                                    implicitHeight: forgot.implicitHeight
                                    AbstractButton {
                                        id: forgot
                                        objectName: "forgotPasswordButton"
                                        anchors.right: parent.right
                                        Accessible.name: "忘记密码？"
                                        onClicked: root.openResetSheet()
                                        contentItem: Text {
                                            text: "忘记密码？"
                                            font: NRType.footnote
                                            color: forgot.hovered ? Brand.primary : Brand.secondary
                                        }
                                    }
                                }
                            }

                            // Phone form, made the first time that method is chosen and kept.
                            Loader {
                                width: parent.width
                                visible: login.tab !== 0
                                active: false
                                readonly property bool wanted: login.tab !== 0
                                onWantedChanged: if (wanted) active = true
                                Component.onCompleted: if (wanted) active = true
                                sourceComponent: Column {
                                    width: parent.width
                                    spacing: 14
                                    AuthField {
                                        objectName: "phoneField"
                                        width: parent.width
                                        placeholderText: "手机号"
                                        inputMethodHints: Qt.ImhDialableCharactersOnly
                                        text: login.phone
                                        onTextEdited: login.phone = text
                                        onAccepted: login.submit()
                                    }
                                    Text {
                                        width: parent.width
                                        wrapMode: Text.Wrap
                                        text: "首次登录自动注册 · 赠 100 积分"
                                        font: NRType.footnote
                                        color: Brand.secondary
                                    }
                                    SendCodeField {
                                        width: parent.width
                                        fieldObjectName: "codeField"
                                        buttonObjectName: "sendCodeButton"
                                        placeholderText: "6 位验证码"
                                        text: login.code
                                        onTextEdited: login.code = text
                                        onAccepted: login.submit()
                                        buttonTitle: login.sendCodeTitle
                                        buttonEnabled: login.sendCodeEnabled
                                        blocked: login.sendCodeBlocked
                                        onSendClicked: login.sendCode()
                                    }
                                }
                            }

                            Text {
                                objectName: "errorRow"
                                visible: login.hasError
                                width: parent.width
                                wrapMode: Text.Wrap
                                text: login.errorText
                                textFormat: Text.PlainText
                                font: NRType.footnote
                                color: Brand.danger
                                Accessible.role: Accessible.AlertMessage
                                Accessible.name: text
                            }

                            NRLimeCTA {
                                objectName: "submitButton"
                                width: parent.width
                                text: login.submitTitle
                                busy: login.isBusy
                                enabled: !login.isBusy
                                onClicked: login.submit()
                            }
                        }
                    }

                    // The demo entry, made once revealed.
                    Loader {
                        anchors.horizontalCenter: parent.horizontalCenter
                        active: login.showDemoEntry
                        sourceComponent: AbstractButton {
                            id: demoEntry
                            objectName: "demoEntryButton"
                            Accessible.name: "进入演示模式体验"
                            onClicked: login.enterDemoMode()
                            contentItem: Row {
                                spacing: 6
                                NRIcon { name: "play.rectangle"; size: 14; color: Brand.lime; anchors.verticalCenter: parent.verticalCenter }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: "进入演示模式体验"
                                    font: NRType.footnote
                                    color: Brand.lime
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    // The password-reset sheet is made the first time it is asked for.
    LazyLoader {
        id: resetSheet
        anchors.fill: parent
        file: PageRoutes.url(PageRoutes.ResetPassword)
        onLoaded: item.open()
    }
    function openResetSheet() {
        if (resetSheet.item)
            resetSheet.item.open()
        else
            resetSheet.shown = true
    }

    // -resetPasswordSheet (development only) opens the sheet at once, for screenshots.
    Component.onCompleted: if (login.resetSheetAtStart) root.openResetSheet()
}
