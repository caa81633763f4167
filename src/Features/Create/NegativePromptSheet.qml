import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// Edits the draft's negative prompt; every keystroke goes straight to the draft.
NRSheet {
    id: root
    required property CreatePageController page
    required property var draft
    title: "负面提示词"
    buttonTitle: "完成"
    closeOnOutsideClick: true
    visible: page.industryMode.editingNegative
    onDismissed: page.industryMode.editingNegative = false

    Item {
        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 16
            spacing: 12
            Text {
                Layout.fillWidth: true
                text: "告诉引擎不要什么：变形、水印、低清……留空则不启用。"
                font: NRType.footnote
                color: Brand.secondary
                wrapMode: Text.Wrap
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: Math.max(96, Math.min(140, negativeEditor.implicitHeight + 16))
                radius: 12
                color: Brand.withOpacity(Brand.primary, 0.06)
                ScrollView {
                    anchors.fill: parent
                    anchors.margins: 8
                    TextArea {
                        id: negativeEditor
                        objectName: "negativePromptField"
                        // It holds the negative prompt, or the end of a long one,
                        // which the draft keeps whole.
                        Component.onCompleted: root.page.industryMode.negativeText.watchEditor(negativeEditor)
                        textFormat: TextEdit.PlainText
                        wrapMode: TextEdit.Wrap
                        font: NRType.callout
                        color: Brand.primary
                        padding: 0
                        background: null
                        Accessible.name: "负面提示词"
                    }
                }
            }
            NRUnshownNote {
                Layout.fillWidth: true
                editorText: root.page.industryMode.negativeText
                editor: negativeEditor
            }
            NRPressableButton {
                visible: root.page.industryMode.negativeClearable
                implicitWidth: clearRow.implicitWidth + 8
                implicitHeight: clearRow.implicitHeight + 8
                Accessible.name: "清空负面词"
                onClicked: root.page.industryMode.clearNegativePrompt()
                contentItem: Item {
                    Row {
                        id: clearRow
                        anchors.centerIn: parent
                        spacing: 6
                        NRIcon { name: "xmark.circle"; size: NRType.smallIconSize; color: Brand.danger; anchors.verticalCenter: parent.verticalCenter }
                        Text { text: "清空负面词"; font: NRType.withWeight(NRType.footnote, Font.Medium); color: Brand.danger }
                    }
                }
            }
            Item { Layout.fillHeight: true }
        }
    }
}
