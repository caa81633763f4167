import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// The settings page, in the account hub and as the settings window's whole
// content: appearance, the assistant's switches, the own-model card,
// notifications, the general rows and sign-out. It sits in a navigation
// stack, onto which the service status row pushes its page.
Item {
    id: page
    property AppState appState: App.appState
    readonly property StackView stack: StackView.view
    readonly property alias modelCard: byokSection

    SettingsController { id: settings; appState: page.appState }

    // Measured each time the page comes on screen.
    Component.onCompleted: settings.measure()
    StackView.onActivated: settings.measure()

    AuroraBackground { anchors.fill: parent; spotlight: false }

    NRPageHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        title: "设置"
        stack: page.stack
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
            width: scroller.availableWidth
            spacing: 20

            Item { implicitHeight: 0 }

            ColumnLayout {
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.fillWidth: true
                Layout.maximumWidth: 720
                Layout.alignment: Qt.AlignHCenter
                spacing: 20

                SettingsSection {
                    title: "外观"
                    Repeater {
                        model: settings.appearanceChoices
                        delegate: ColumnLayout {
                            required property var modelData
                            required property int index
                            Layout.fillWidth: true
                            spacing: 0
                            SettingsRow {
                                id: choiceRow
                                icon: modelData.icon
                                title: modelData.label
                                readonly property bool current: page.appState && page.appState.appearance === modelData.value
                                NRIcon {
                                    visible: choiceRow.current
                                    name: "checkmark.circle.fill"
                                    size: 18
                                    color: Brand.lime
                                }
                                TapHandler { parent: choiceRow; onTapped: settings.chooseAppearance(modelData.value) }
                                Accessible.role: Accessible.RadioButton
                                Accessible.name: modelData.label
                                Accessible.checked: current
                            }
                            SettingsDivider { visible: index < 2 }
                        }
                    }
                }

                SettingsSection {
                    title: "阿澜 Agent"
                    SettingsToggleRow {
                        icon: "memories"
                        title: "会话记忆"
                        subtitle: "关闭后阿澜每轮对话不携带历史上下文（单轮问答），新会话不写入云端"
                        checked: page.appState ? page.appState.copilotMemory : false
                        onToggled: value => page.appState.copilotMemory = value
                    }
                    SettingsDivider {}
                    SettingsToggleRow {
                        icon: "return"
                        title: "回车键发送"
                        subtitle: "关闭后回车换行，用发送按钮发出；iPad / Mac 外接键盘同样生效"
                        checked: page.appState ? page.appState.enterToSend : false
                        onToggled: value => page.appState.enterToSend = value
                    }
                }

                ByokSettingsSection {
                    id: byokSection
                    objectName: "agentModel"
                    Layout.fillWidth: true
                    appState: page.appState
                }

                SettingsSection {
                    objectName: "notify"
                    title: "通知"
                    SettingsToggleRow {
                        icon: "bell.badge"
                        title: "作品成像"
                        subtitle: "成像完成时横幅提醒（同步服务端推送偏好）"
                        checked: page.appState ? page.appState.notifyOnCompletion : false
                        onToggled: value => page.appState.notifyOnCompletion = value
                    }
                    SettingsDivider {}
                    SettingsToggleRow {
                        icon: "bubble.left.and.bubble.right"
                        title: "互动消息"
                        subtitle: "作品被喜欢等互动时提醒我（同步服务端推送偏好）"
                        checked: page.appState ? page.appState.notifySocial : false
                        onToggled: value => page.appState.notifySocial = value
                    }
                    Text {
                        Layout.fillWidth: true
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                        Layout.topMargin: 12
                        Layout.bottomMargin: 12
                        text: "成像完成时提醒（iOS / Web 端横幅生效，Mac 本机提醒后续接入）"
                        textFormat: Text.PlainText
                        font: NRType.footnote
                        color: Brand.secondary
                        wrapMode: Text.Wrap
                    }
                }

                SettingsSection {
                    objectName: "general"
                    title: "通用"
                    SettingsRow {
                        icon: "photo.stack"
                        title: "图片缓存"
                        subtitle: settings.cacheText
                        NRPressableButton {
                            objectName: "clearCacheButton"
                            enabled: settings.canClearCache
                            opacity: enabled ? 1 : 0.5
                            implicitWidth: clearLabel.implicitWidth + 28
                            implicitHeight: clearLabel.implicitHeight + 16
                            Accessible.name: "清理"
                            onClicked: settings.clearCache()
                            background: Rectangle { radius: height / 2; color: Brand.lime }
                            contentItem: Text {
                                id: clearLabel
                                text: "清理"
                                font.pixelSize: NRType.captionSize + 2
                                font.bold: true
                                color: Brand.acidInk
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                            }
                        }
                    }
                    SettingsDivider {}
                    SettingsRow {
                        id: statusRow
                        objectName: "serviceStatusRow"
                        icon: "antenna.radiowaves.left.and.right"
                        title: "服务状态"
                        Accessible.role: Accessible.Link
                        Accessible.name: title
                        NRIcon { name: "chevron.right"; size: 12; color: Brand.withOpacity(Brand.secondary, 0.7) }
                        TapHandler { parent: statusRow; onTapped: page.openStatus() }
                    }
                    SettingsDivider {}
                    SettingsRow {
                        id: versionRow
                        objectName: "versionRow"
                        icon: "app.badge"
                        title: "版本"
                        Accessible.role: Accessible.Button
                        Accessible.name: "版本 " + settings.versionText
                        Text {
                            text: settings.versionText
                            textFormat: Text.PlainText
                            font: NRType.footnote
                            color: Brand.secondary
                        }
                        TapHandler { parent: versionRow; onTapped: settings.registerVersionTap() }
                    }
                    SettingsDivider {}
                    SettingsLinkRow { icon: "globe"; title: "官方网站"; available: settings.linksAvailable; onActivated: settings.openWebsite() }
                    SettingsDivider {}
                    SettingsLinkRow { icon: "doc.text"; title: "用户协议"; available: settings.linksAvailable; onActivated: settings.openTerms() }
                    SettingsDivider {}
                    SettingsLinkRow { icon: "hand.raised"; title: "隐私政策"; available: settings.linksAvailable; onActivated: settings.openPrivacy() }
                }

                NRPressableButton {
                    objectName: "logoutButton"
                    Layout.fillWidth: true
                    implicitHeight: logoutLabel.implicitHeight + 28
                    Accessible.name: "退出登录"
                    onClicked: logoutConfirm.open()
                    background: Rectangle { radius: 16; color: Brand.withOpacity(Brand.danger, 0.1) }
                    contentItem: Text {
                        id: logoutLabel
                        text: "退出登录"
                        font.pixelSize: NRType.callout.pixelSize
                        font.weight: Font.Medium
                        color: Brand.danger
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                }
                Item { implicitHeight: 24 }
            }
        }
    }

    // The status page goes onto the surrounding stack.
    function openStatus() {
        if (page.stack)
            page.stack.push(statusPage)
    }
    Component {
        id: statusPage
        ServiceStatusView {}
    }

    NRConfirmDialog {
        id: logoutConfirm
        objectName: "logoutConfirm"
        title: "确认退出登录？"
        confirmTitle: "退出登录"
        onConfirmed: settings.logout()
    }
}
