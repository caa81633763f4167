import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// The own-model card of the settings page: the status row with its switch
// and, while open, the form for the user's own model endpoint. Every rule
// and request is the card controller's and its store's.
ColumnLayout {
    id: root
    property AppState appState: App.appState
    readonly property alias card: card
    readonly property ByokSettingsStore store: card.store

    spacing: 8

    ByokSettingsCard { id: card; appState: root.appState }
    Component.onCompleted: card.appeared()

    Text {
        Layout.leftMargin: 4
        text: "Agent 模型"
        textFormat: Text.PlainText
        font.family: NRType.monoLabel.family
        font.pixelSize: NRType.monoLabel.pixelSize
        font.weight: NRType.monoLabel.weight
        font.letterSpacing: NRType.monoTracking
        font.capitalization: Font.AllUppercase
        color: Brand.secondary
    }

    Item {
        Layout.fillWidth: true
        implicitHeight: body.implicitHeight
        NRGlassCard { anchors.fill: parent; radius: 20 }

        ColumnLayout {
            id: body
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 0

            // Status row.
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 14
                Layout.bottomMargin: 14
                spacing: 12
                NRIcon { Layout.preferredWidth: 26; name: "cpu"; size: 17; color: Brand.lime }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 3
                    Text { text: "Agent 模型"; font: NRType.callout; color: Brand.primary }
                    Text {
                        objectName: "byokStatusLine"
                        Layout.fillWidth: true
                        text: card.statusLine
                        textFormat: Text.PlainText
                        font: NRType.footnote
                        color: card.statusActive ? Brand.lime : Brand.secondary
                        wrapMode: Text.Wrap
                    }
                    TextEdit {
                        visible: card.showsEndpointLine
                        text: root.store.endpointMasked
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        font.family: "monospace"
                        font.pixelSize: NRType.footnote.pixelSize
                        color: Brand.secondary
                    }
                    Text {
                        visible: card.showsKeyNote
                        text: "API Key 已保存，重新输入以更换"
                        font: NRType.footnote
                        color: Brand.secondary
                    }
                }
                NRSwitch {
                    objectName: "byokSwitch"
                    on: card.enableSwitch
                    Accessible.name: "启用自配模型"
                    onSwitched: value => card.setEnableSwitch(value)
                }
            }

            // The lower part, by load state.
            Loader {
                Layout.fillWidth: true
                active: card.expanded
                visible: active
                sourceComponent: {
                    switch (root.store.loadState) {
                    case ByokSettingsStore.LoadState.Ready: return formBlock
                    case ByokSettingsStore.LoadState.LoginRequired: return signInHint
                    case ByokSettingsStore.LoadState.Error: return errorRow
                    default: return loadingRow
                    }
                }
            }
        }
    }

    Component {
        id: loadingRow
        ColumnLayout {
            spacing: 0
            SettingsDivider {}
            RowLayout {
                Layout.margins: 16
                Layout.topMargin: 14
                Layout.bottomMargin: 14
                spacing: 8
                BusyIndicator { implicitWidth: 18; implicitHeight: 18; running: true }
                Text { Layout.fillWidth: true; text: "读取配置中…"; font: NRType.footnote; color: Brand.secondary }
            }
        }
    }

    Component {
        id: signInHint
        ColumnLayout {
            spacing: 0
            SettingsDivider {}
            SettingsRow {
                icon: "person.crop.circle.badge.exclam"
                iconColor: Brand.secondary
                title: ""
                subtitle: "登录后可配置自己的模型服务（BYOK）"
            }
        }
    }

    Component {
        id: errorRow
        ColumnLayout {
            spacing: 0
            SettingsDivider {}
            SettingsRow {
                icon: "wifi.exclamationmark"
                iconColor: Brand.danger
                title: ""
                subtitle: root.store.loadError
                NRRetryButton { onClicked: card.retry() }
            }
        }
    }

    Component {
        id: formBlock
        ColumnLayout {
            spacing: 0

            SettingsDivider {}
            ByokFieldRow {
                icon: "link"
                label: "API 地址"
                ByokTextField {
                    id: endpointField
                    objectName: "byokEndpointField"
                    Layout.fillWidth: true
                    placeholderText: "https://api.example.com/v1"
                    Accessible.name: "API 地址"
                    editorText: card.endpointText
                }
                NRUnshownNote { Layout.fillWidth: true; editorText: card.endpointText; editor: endpointField }
            }
            SettingsDivider {}
            ByokFieldRow {
                icon: "key.fill"
                label: "API Key"
                ByokTextField {
                    objectName: "byokKeyField"
                    Layout.fillWidth: true
                    echoMode: TextInput.Password
                    placeholderText: card.keyPlaceholder
                    Accessible.name: "API Key"
                    text: root.store.apiKey
                    onTextEdited: { root.store.apiKey = text; card.fieldEdited() }
                }
            }
            SettingsDivider {}
            ByokFieldRow {
                icon: "cube"
                label: "模型名"
                ByokTextField {
                    id: modelField
                    objectName: "byokModelField"
                    Layout.fillWidth: true
                    placeholderText: "如 kimi-k2 / gpt-4o-mini"
                    Accessible.name: "模型名"
                    editorText: card.modelText
                }
                NRUnshownNote { Layout.fillWidth: true; editorText: card.modelText; editor: modelField }
                ByokModelFetchRow { Layout.fillWidth: true; card: root.card; store: root.store }
            }
            SettingsDivider {}
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 12
                Layout.bottomMargin: 12
                spacing: 12
                ByokCapsuleButton {
                    objectName: "byokTestButton"
                    busy: root.store.testState === ByokSettingsStore.TestState.Testing
                    iconName: "bolt.horizontal"
                    label: busy ? "测试中…" : "测试连接"
                    Accessible.name: "测试连接"
                    enabled: root.store.canTest
                    onClicked: card.test()
                }
                Item { Layout.fillWidth: true }
                NRPressableButton {
                    id: saveButton
                    objectName: "byokSaveButton"
                    enabled: card.saveEnabled
                    implicitWidth: saveLabel.implicitWidth + 28
                    implicitHeight: Math.max(36, saveLabel.implicitHeight + 16)
                    Accessible.name: "保存并启用自配模型"
                    onClicked: card.saveAndEnable()
                    background: Rectangle {
                        radius: height / 2
                        color: saveButton.enabled ? Brand.lime : Brand.withOpacity(Brand.primary, 0.15)
                    }
                    contentItem: Text {
                        id: saveLabel
                        text: root.store.saving ? "保存中…" : "保存并启用"
                        font.pixelSize: NRType.captionSize + 2
                        font.bold: true
                        color: saveButton.enabled ? Brand.acidInk : Brand.disabledInk
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }
            // The test's outcome, or the hint.
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.bottomMargin: 12
                spacing: 8
                readonly property int state: root.store.testState
                readonly property bool outcome: state === ByokSettingsStore.TestState.Ok || state === ByokSettingsStore.TestState.Fail
                readonly property color tint: state === ByokSettingsStore.TestState.Ok ? Brand.lime
                    : state === ByokSettingsStore.TestState.Fail ? Brand.danger : Brand.secondary
                NRIcon {
                    Layout.alignment: Qt.AlignTop
                    visible: parent.outcome
                    name: parent.state === ByokSettingsStore.TestState.Ok ? "checkmark.circle.fill" : "xmark.octagon.fill"
                    size: 13
                    color: parent.tint
                }
                Text {
                    objectName: "byokResultLine"
                    Layout.fillWidth: true
                    text: card.resultLine
                    textFormat: Text.PlainText
                    font: NRType.footnote
                    color: parent.tint
                    wrapMode: Text.Wrap
                }
            }
            SettingsDivider { visible: root.store.configured }
            SettingsRow {
                id: clearRow
                objectName: "byokClearRow"
                visible: root.store.configured
                icon: "trash"
                iconColor: Brand.danger
                title: root.store.deleting ? "清除中…" : "清除配置"
                titleColor: Brand.danger
                Accessible.role: Accessible.Button
                Accessible.name: "清除配置"
                TapHandler { parent: clearRow; onTapped: clearConfirm.open() }
            }
        }
    }

    NRConfirmDialog {
        id: clearConfirm
        objectName: "byokClearConfirm"
        title: "清除自配模型配置？"
        message: "API 地址与 Key 将从服务器删除，阿澜回到平台默认引擎。"
        confirmTitle: "清除配置"
        onConfirmed: card.confirmClear()
    }
}
