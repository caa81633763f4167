import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// The bottom of the chat column: "停止生成" while a reply streams, the strip of
// pending attachments, the note on a long text's unshown part, and the input row (attach button and its popover, the
// editor in its capsule, "换行" and the send button). The rules are the
// controller's; this lays them out.
ColumnLayout {
    id: root
    required property CopilotPageController controller
    readonly property CopilotStore store: controller.store
    readonly property CopilotComposerController composer: controller.composer
    readonly property alias editor: editor
    /// The page's voice input; none shows no voice controls.
    property CopilotVoiceHost voice: null
    readonly property bool voiceMode: voice !== null && voice.voiceInputMode
    spacing: 0

    // Stop ------------------------------------------------------------------
    NRPressableButton {
        id: stopButton
        objectName: "stopButton"
        Layout.alignment: Qt.AlignHCenter
        Layout.bottomMargin: 4
        visible: root.controller.showStopButton
        Accessible.name: "停止生成"
        implicitWidth: stopLabel.implicitWidth + 32
        implicitHeight: stopLabel.implicitHeight + 16
        onClicked: root.composer.stop()
        background: Rectangle {
            radius: height / 2
            color: Brand.withOpacity(Brand.primary, 0.08)
            border.width: 1
            border.color: Brand.hairline
        }
        contentItem: Item {
            Row {
                id: stopLabel
                anchors.centerIn: parent
                spacing: 6
                NRIcon { anchors.verticalCenter: parent.verticalCenter; name: "stop.fill"; size: 10; color: Brand.primary }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "停止生成"
                    font.pixelSize: NRType.footnote.pixelSize
                    font.weight: Font.DemiBold
                    color: Brand.primary
                }
            }
        }
    }

    // Attachment strip ------------------------------------------------------------
    Flickable {
        id: strip
        objectName: "attachmentStrip"
        Layout.fillWidth: true
        Layout.bottomMargin: 4
        visible: root.controller.showStrip
        implicitHeight: stripRow.implicitHeight
        contentWidth: stripRow.implicitWidth
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Row {
            id: stripRow
            leftPadding: 16
            rightPadding: 16
            spacing: 8
            Repeater {
                model: root.store ? root.store.pendingAttachments : null
                delegate: CopilotAttachmentChip {
                    controller: root.controller
                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                }
            }
            Row {
                objectName: "processingNote"
                visible: root.composer.attachProcessing > 0
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                BusyIndicator { width: 16; height: 16; running: parent.visible; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "处理图片中…"
                    font: NRType.footnote
                    color: Brand.secondary
                }
            }
            Row {
                visible: root.store !== null && root.store.uploadingAttachments
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                BusyIndicator { width: 16; height: 16; running: parent.visible; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "理解附件中…"
                    font: NRType.footnote
                    color: Brand.secondary
                }
            }
        }
    }

    // The part of a long text the editor does not show ------------------------------
    NRUnshownNote {
        Layout.fillWidth: true
        Layout.leftMargin: 20
        Layout.rightMargin: 20
        Layout.topMargin: 4
        editorText: root.composer
        editor: editor.textArea
    }

    // Input row -------------------------------------------------------------------
    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Layout.topMargin: 8
        Layout.bottomMargin: 8
        spacing: 8

        NRVoiceToggleButton {
            objectName: "voiceToggle"
            Layout.alignment: Qt.AlignBottom
            visible: root.voice !== null
            voiceMode: root.voiceMode
            available: NRVoicePermission.available()
            onClicked: root.voice.toggleVoiceMode()
        }

        NRGlassCircleButton {
            id: attachButton
            objectName: "attachButton"
            Layout.alignment: Qt.AlignBottom
            icon.name: "paperclip"
            label: "添加附件"
            onClicked: root.composer.showAttachSheet = true
        }

        // The editor capsule.
        Item {
            id: capsule
            visible: !root.voiceMode
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignBottom
            implicitHeight: Math.max(44, editor.implicitHeight)
            NRGlassCapsule {
                anchors.fill: parent
                radius: 22
            }
            Rectangle {
                anchors.fill: parent
                radius: 22
                color: "transparent"
                border.width: root.composer.editorFocused ? 1.5 : 0
                border.color: Brand.withOpacity(Brand.lime, 0.5)
                Behavior on border.width { enabled: !NRDesign.reduceMotion; NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
            }
            Text {
                objectName: "composerPlaceholder"
                visible: !root.composer.hasInput
                x: 16
                width: parent.width - 32
                anchors.verticalCenter: parent.verticalCenter
                text: "说点什么，比如「帮我写个咖啡店海报咒语」"
                textFormat: Text.PlainText
                font: NRType.callout
                color: Brand.secondary
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            NRChatEditor {
                id: editor
                x: 16
                width: parent.width - 32
                anchors.verticalCenter: parent.verticalCenter
                accessibleName: "发给阿澜的消息"
                accessibleDescription: "说点什么，比如「帮我写个咖啡店海报咒语」"
                onReturn: (shift, composing, autoRepeat) => root.composer.returnPressed(shift, composing, autoRepeat)
                onFocusReported: focused => root.composer.editorFocused = focused
                // The editor holds the controller's text, or the end of a long
                // one (as much as it draws quickly); its editing keys reach the
                // part it does not hold, and its pastes are the controller's.
                Component.onCompleted: root.composer.watchEditor(textArea)
            }
        }

        NRVoiceHoldBar {
            visible: root.voiceMode
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignBottom
            Layout.preferredHeight: 44
            flow: root.voice ? root.voice.flow : null
            available: NRVoicePermission.available()
        }

        NRGlassCircleButton {
            objectName: "newlineButton"
            Layout.alignment: Qt.AlignBottom
            visible: root.composer.showNewlineButton
            icon.name: "return"
            label: "换行"
            onClicked: {
                root.composer.appendNewline()
                editor.textArea.forceActiveFocus()
            }
        }

        NRPressableButton {
            id: sendButton
            objectName: "sendButton"
            Layout.alignment: Qt.AlignBottom
            Layout.bottomMargin: 2
            visible: opacity > 0
            opacity: root.composer.hasInput ? 1 : 0
            Behavior on opacity { enabled: !NRDesign.reduceMotion; NumberAnimation { duration: 150 } }
            enabled: root.composer.canSend
            implicitWidth: 40
            implicitHeight: 40
            Accessible.name: "发送"
            onClicked: root.composer.send()
            background: Rectangle {
                radius: 20
                color: sendButton.enabled ? Brand.lime : Brand.withOpacity(Brand.primary, 0.15)
                Rectangle {
                    anchors.fill: parent
                    radius: 20
                    gradient: Gradient {
                        GradientStop { position: 0; color: Qt.rgba(1, 1, 1, sendButton.enabled ? 0.32 : 0) }
                        GradientStop { position: 0.5; color: Qt.rgba(1, 1, 1, 0.06) }
                        GradientStop { position: 0.5001; color: "transparent" }
                    }
                }
            }
            contentItem: Item {
                NRIcon {
                    anchors.centerIn: parent
                    name: "arrow.up"
                    size: 17
                    color: sendButton.enabled ? Brand.acidInk : Brand.disabledInk
                }
            }
        }
    }

    // The attach popover, over the button.
    Popup {
        id: attachPopover
        objectName: "attachPopover"
        parent: attachButton
        y: -height - 8
        padding: 4
        visible: root.composer.showAttachSheet
        onClosed: root.composer.showAttachSheet = false
        background: Rectangle {
            radius: 10
            color: Brand.windowBackground
            border.width: 0.5
            border.color: Brand.hairline
        }
        contentItem: Column {
            spacing: 4
            Repeater {
                model: [
                    { title: "图片（最多 3 张）", icon: "photo", op: "pictures" },
                    { title: "文档（PDF / DOCX / TXT，≤10MB）", icon: "doc.text", op: "document" }
                ]
                delegate: ItemDelegate {
                    required property var modelData
                    width: Math.max(220, implicitWidth)
                    leftPadding: 12
                    rightPadding: 12
                    topPadding: 8
                    bottomPadding: 8
                    Accessible.name: modelData.title
                    onClicked: modelData.op === "pictures" ? root.composer.pickPictures()
                                                           : root.composer.chooseDocument()
                    background: null
                    contentItem: Row {
                        spacing: 8
                        NRIcon { anchors.verticalCenter: parent.verticalCenter; name: modelData.icon; size: 15; color: Brand.primary }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData.title
                            font: NRType.callout
                            color: Brand.primary
                        }
                    }
                }
            }
        }
    }
}
