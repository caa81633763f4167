pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// The account's API keys: the list, "新建密钥" with its name dialog, the card
// that shows a new key once, and revoking. Logic and texts live in
// ApiKeysController; the new key exists only in its memory.
Item {
    id: page
    property AppState appState: App.appState
    readonly property alias controller: keys
    readonly property StackView stack: StackView.view

    ApiKeysController { id: keys; appState: page.appState }
    Component.onCompleted: keys.load()
    SectionRefresh { reloader: keys; active: page.visible }

    AuroraBackground { anchors.fill: parent; spotlight: false }

    NRPageHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        title: "API 密钥"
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
            x: 16
            width: scroller.availableWidth - 32
            spacing: 12

            Item { implicitHeight: 4 }

            NRLimeCTA {
                objectName: "keysCreate"
                Layout.fillWidth: true
                text: "新建密钥"
                icon.name: "plus"
                enabled: keys.canCreate
                onClicked: keys.showCreate = true
            }

            NRGlassCard {
                objectName: "keysRevealCard"
                visible: keys.revealedKey !== ""
                Layout.fillWidth: true
                radius: 20
                implicitHeight: revealColumn.implicitHeight + 32
                ColumnLayout {
                    id: revealColumn
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 8
                    RowLayout {
                        spacing: 6
                        NRIcon { name: "exclamationmark.triangle.fill"; size: NRType.smallIconSize; color: "orange" }
                        Text {
                            Layout.fillWidth: true
                            text: "密钥已创建，仅此一次展示，请立即保存"
                            wrapMode: Text.Wrap
                            font.pixelSize: NRType.footnote.pixelSize
                            font.weight: Font.DemiBold
                            color: "orange"
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        TextEdit {
                            objectName: "keysRevealedText"
                            Layout.fillWidth: true
                            readOnly: true
                            selectByMouse: true
                            wrapMode: TextEdit.WrapAnywhere
                            textFormat: TextEdit.PlainText
                            text: keys.revealedKey
                            font.family: "monospace"
                            font.pixelSize: NRType.footnote.pixelSize
                            color: Brand.lime
                            Accessible.name: "新密钥"
                        }
                        NRPressableButton {
                            objectName: "keysCopy"
                            implicitWidth: copyRow.implicitWidth + 24
                            implicitHeight: copyRow.implicitHeight + 14
                            Accessible.role: Accessible.Button
                            Accessible.name: keys.copyLabel
                            onClicked: keys.copy()
                            background: Rectangle { radius: height / 2; color: Brand.lime }
                            contentItem: Item {
                                Row {
                                    id: copyRow
                                    anchors.centerIn: parent
                                    spacing: 4
                                    NRIcon {
                                        anchors.verticalCenter: parent.verticalCenter
                                        name: keys.copied ? "checkmark" : "doc.on.doc"
                                        size: 11
                                        color: Brand.acidInk
                                    }
                                    Text {
                                        text: keys.copyLabel
                                        font.pixelSize: NRType.captionSize
                                        font.weight: Font.Bold
                                        color: Brand.acidInk
                                    }
                                }
                            }
                        }
                    }
                    NRPressableButton {
                        objectName: "keysSaved"
                        implicitWidth: savedLabel.implicitWidth
                        implicitHeight: savedLabel.implicitHeight + 4
                        Accessible.role: Accessible.Button
                        Accessible.name: savedLabel.text
                        onClicked: keys.dismissRevealed()
                        background: null
                        contentItem: Text {
                            id: savedLabel
                            text: "我已保存"
                            font.pixelSize: NRType.footnote.pixelSize
                            font.weight: Font.DemiBold
                            color: Brand.secondary
                        }
                    }
                }
            }

            BusyIndicator {
                visible: keys.content === ApiKeysController.Loading
                running: visible
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 60
            }
            NRFailureText {
                objectName: "keysError"
                visible: keys.content === ApiKeysController.Error
                Layout.fillWidth: true
                Layout.topMargin: 60
                text: keys.error
            }
            NRRetryButton {
                objectName: "keysRetry"
                visible: keys.content === ApiKeysController.Error
                Layout.alignment: Qt.AlignHCenter
                onClicked: keys.load()
            }
            Repeater {
                model: keys.content === ApiKeysController.List ? keys.rows : []
                delegate: NRGlassCard {
                    id: keyCard
                    required property var modelData
                    Layout.fillWidth: true
                    radius: 20
                    implicitHeight: keyRow.implicitHeight + 32
                    RowLayout {
                        id: keyRow
                        anchors.fill: parent
                        anchors.margins: 16
                        spacing: 12
                        NRIcon {
                            Layout.preferredWidth: 26
                            name: "key.fill"
                            size: 15
                            color: keyCard.modelData.active ? Brand.lime : Brand.secondary
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 3
                            Text {
                                Layout.fillWidth: true
                                elide: Text.ElideRight
                                text: keyCard.modelData.name
                                textFormat: Text.PlainText
                                font: NRType.callout
                                color: Brand.primary
                            }
                            Row {
                                spacing: 8
                                Text {
                                    text: keyCard.modelData.prefixText
                                    textFormat: Text.PlainText
                                    font.family: "monospace"
                                    font.pixelSize: NRType.footnote.pixelSize
                                    color: Brand.secondary
                                }
                                Text { text: "·"; font: NRType.footnote; color: Brand.secondary }
                                Text { text: keyCard.modelData.statusText; font: NRType.footnote; color: Brand.secondary }
                            }
                        }
                        NRPressableButton {
                            objectName: "keysRevoke_" + keyCard.modelData.id
                            visible: keyCard.modelData.active
                            enabled: keys.canRevoke
                            opacity: enabled ? 1 : 0.4
                            implicitWidth: revokeLabel.implicitWidth + 24
                            implicitHeight: revokeLabel.implicitHeight + 14
                            Accessible.role: Accessible.Button
                            Accessible.name: "吊销"
                            onClicked: keys.revoke(keyCard.modelData.id)
                            background: Rectangle { radius: height / 2; color: Brand.withOpacity(Brand.danger, 0.12) }
                            contentItem: Text {
                                id: revokeLabel
                                text: "吊销"
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                font.pixelSize: NRType.captionSize
                                font.weight: Font.Bold
                                color: Brand.danger
                            }
                        }
                    }
                }
            }
            NREmptyState {
                visible: keys.content === ApiKeysController.Empty
                Layout.fillWidth: true
                icon: "key"
                text: "还没有 API 密钥"
                hint: "创建后可在自有系统调用Sorvex生图 API"
            }
            Item { implicitHeight: 16 }
        }
    }

    NRDialog {
        id: createDialog
        objectName: "keysCreateDialog"
        title: "新建密钥"
        primaryTitle: keys.createLabel
        primaryEnabled: !keys.creating
        primaryObjectName: "keysConfirmCreate"
        secondaryObjectName: "keysCancel"
        // The controller closes it once the key is made; a failure keeps it.
        primaryCloses: false
        visible: keys.showCreate
        onClosed: keys.showCreate = false
        onPrimaryClicked: keys.create()
        onSecondaryClicked: keys.cancelCreate()
        contentItem: TextField {
            id: nameField
            objectName: "keysNameField"
            placeholderText: "名称（最长 32 字符）"
            Accessible.name: placeholderText
            text: keys.newName
            onTextEdited: keys.newName = text
            font: NRType.callout
            color: Brand.primary
            placeholderTextColor: Brand.secondary
            background: NRFormField { focused: nameField.activeFocus }
            FieldPaste.rule: FieldRules.line
        }
    }
}
