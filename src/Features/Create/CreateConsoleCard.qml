pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// The prompt console: the prompt editor, the identity-anchor note, the row
// of parameter capsules, the inline error and the generate button.
Item {
    id: root
    required property CreatePageController page
    required property var draft
    readonly property bool editing: editor.activeFocus
    property bool polishLoading: false
    /// The page's voice input, for the record button.
    required property CreateVoiceInput voice
    signal polishRequested()

    function setPromptFocus(focus: bool) {
        if (focus)
            editor.forceActiveFocus()
        else if (editor.activeFocus)
            root.forceActiveFocus()
    }

    implicitHeight: column.implicitHeight + 32

    NRGlassCard { anchors.fill: parent; radius: 28 }
    Rectangle {
        anchors.fill: parent
        radius: 28
        color: "transparent"
        antialiasing: true
        border.width: editor.activeFocus ? 1.5 : 0
        border.color: editor.activeFocus ? Brand.lime : "transparent"
        Behavior on border.width { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: Math.max(56, Math.min(110, editor.implicitHeight))
            Text {
                objectName: "promptPlaceholder"
                anchors.fill: parent
                anchors.topMargin: 2
                anchors.rightMargin: 36
                visible: root.page.submitFlow.showPlaceholder
                text: root.page.submitFlow.placeholderText
                textFormat: Text.PlainText
                font.pixelSize: 22
                color: Brand.secondary
                wrapMode: Text.Wrap
                elide: Text.ElideRight
            }
            ScrollView {
                id: editorScroll
                anchors.fill: parent
                anchors.rightMargin: 36
                TextArea {
                    id: editor
                    objectName: "promptField"
                    onActiveFocusChanged: root.page.promptFocused = activeFocus
                    // It holds the prompt, or the end of a long one, which the
                    // draft keeps whole; a paste is judged over the whole text.
                    Component.onCompleted: root.page.submitFlow.promptText.watchEditor(editor)
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    font.pixelSize: 22
                    color: Brand.primary
                    selectionColor: Brand.withOpacity(Brand.lime, 0.4)
                    selectedTextColor: Brand.primary
                    padding: 0
                    background: null
                    Accessible.name: root.page.submitFlow.placeholderText
                }
            }
            NRPressableButton {
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.topMargin: -10
                anchors.rightMargin: -10
                width: 44
                height: 44
                opacity: root.draft && root.draft.prompt !== "" ? 1 : 0
                visible: opacity > 0
                Behavior on opacity { NumberAnimation { duration: 150; easing.type: Easing.InOutQuad } }
                Accessible.name: "一键清空咒语"
                onClicked: root.page.submitFlow.clearPrompt()
                contentItem: Item {
                    NRIcon { anchors.centerIn: parent; name: "xmark.circle.fill"; size: 18; color: Brand.withOpacity(Brand.primary, 0.35) }
                }
            }
        }

        NRUnshownNote {
            Layout.fillWidth: true
            editorText: root.page.submitFlow.promptText
            editor: editor
        }

        CreateIdentityAnchorRow {
            Layout.fillWidth: true
            visible: root.page.submitFlow.identityAnchor !== ""
            anchor: root.page.submitFlow.identityAnchor
        }

        CreateCapsuleRow {
            Layout.fillWidth: true
            page: root.page
            polishLoading: root.polishLoading
            onPolishRequested: root.polishRequested()
        }

        // On a line of its own, whole: beside the buttons it had a line's height and was cut.
        Text {
            objectName: "promptErrorText"
            Layout.fillWidth: true
            visible: root.page.submitFlow.errorText !== ""
            text: root.page.submitFlow.errorText
            textFormat: Text.PlainText
            font: NRType.footnote
            color: Brand.danger
            wrapMode: Text.Wrap
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Item { Layout.fillWidth: true }
            NRVoiceRecordButton {
                flow: root.voice.flow
                available: root.voice.available
            }
            CreateGenerateButton {
                page: root.page
            }
        }

        // A finished recording waits here, under the prompt it would fill.
        NRVoiceConfirmCard {
            Layout.fillWidth: true
            Layout.topMargin: 4
            visible: root.voice.showConfirm
            result: root.voice.flow.confirmResult
            allowVoiceSend: false
            textActionTitle: "填入咒语"
            onUseText: root.voice.fillPrompt()
            onCancel: root.voice.closeCard()
        }
    }
}
