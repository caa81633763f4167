import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// The finished polish: where it came from, the editable prompt, the
// dimensions, the negative prompt, the English version and the two ways to
// use it.
ScrollView {
    id: root
    property var result
    /// The editable copy's text, where no `editorText` keeps it.
    property alias edited: copyEditor.text
    /// Keeps the editable copy whole while the editor holds the end of a
    /// long one (and takes its pastes); null: the editor holds it all.
    property EditorText editorText: null
    /// How the editable copy takes a paste: as the prompt it goes to does.
    property var promptRule: FieldRules.passage
    readonly property bool canApply: (editorText !== null ? editorText.input : copyEditor.text).trim().length > 0
    signal replaceClicked()
    signal appendClicked()
    contentWidth: availableWidth

    // One text watches the editor at a time: the copy of the polish on show.
    property EditorText watching: null
    function watchEditorText() {
        if (watching === editorText)
            return
        if (watching !== null)
            watching.watchEditor(null)
        watching = editorText
        if (editorText !== null)
            editorText.watchEditor(copyEditor)
    }
    onEditorTextChanged: watchEditorText()
    Component.onCompleted: watchEditorText()

    function sourceTitle(source: string): string {
        if (source === "vision")
            return "视觉模型 · 已读参考图"
        if (source === "llm")
            return "AI 模型优化"
        return "规则引擎优化"
    }

    ColumnLayout {
        x: 16; y: 16
        width: root.availableWidth - 32
        spacing: 20

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            PolishBadge { text: root.result ? root.sourceTitle(root.result.source) : "" }
            Row {
                visible: root.result ? root.result.hadRefImage : false
                spacing: 4
                NRIcon { name: "photo.badge.checkmark"; size: 13; color: Brand.secondary; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    text: "已结合参考图优化"
                    textFormat: Text.PlainText
                    font: NRType.footnote
                    color: Brand.secondary
                }
            }
            Item { Layout.fillWidth: true }
            Text {
                readonly property var remaining: root.result ? root.result.remainingToday : null
                visible: remaining !== null && remaining !== undefined
                text: visible ? "今日剩余 " + remaining + " 次" : ""
                textFormat: Text.PlainText
                font.pixelSize: NRType.caption2Size
                color: Brand.withOpacity(Brand.primary, 0.3)
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 8
            PolishCaption { text: "优化后咒语 · 可再编辑" }
            Item {
                Layout.fillWidth: true
                implicitHeight: Math.max(96, Math.min(180, copyEditor.implicitHeight))
                Rectangle {
                    anchors.fill: parent
                    radius: 16
                    antialiasing: true
                    color: Brand.withOpacity(Brand.primary, 0.05)
                }
                ScrollView {
                    anchors.fill: parent
                    contentWidth: availableWidth
                    TextArea {
                        id: copyEditor
                        objectName: "polishEditor"
                        padding: 12
                        wrapMode: TextEdit.Wrap
                        textFormat: TextEdit.PlainText
                        font: NRType.callout
                        color: Brand.primary
                        selectionColor: Brand.withOpacity(Brand.lime, 0.4)
                        selectedTextColor: Brand.primary
                        background: null
                        Accessible.name: "优化后咒语"
                        FieldPaste.rule: root.promptRule
                    }
                }
            }
            Loader {
                Layout.fillWidth: true
                active: root.editorText !== null
                visible: active && root.editorText.hiddenNote !== ""
                sourceComponent: NRUnshownNote {
                    editorText: root.editorText
                    editor: copyEditor
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 8
            PolishCaption { text: "维度采用说明" }
            Flow {
                Layout.fillWidth: true
                visible: dimensionRepeater.count > 0
                spacing: 8
                Repeater {
                    id: dimensionRepeater
                    model: root.result ? root.result.dimensions : []
                    PolishDimensionChip {
                        required property var modelData
                        label: modelData.label
                        value: modelData.value
                        inherited: modelData.inherited
                    }
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 8
            PolishCaption { text: "负向词" }
            PolishTextBlock {
                Layout.fillWidth: true
                text: root.result ? root.result.negative : ""
                accessibleTitle: "负向词"
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 8
            visible: root.result ? root.result.optimizedEn.length > 0 : false
            PolishCaption { text: "英文版" }
            PolishTextBlock {
                Layout.fillWidth: true
                text: root.result ? root.result.optimizedEn : ""
                accessibleTitle: "英文版"
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 4
            spacing: 12
            NRLimeCTA {
                id: replaceButton
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "替换原文"
                enabled: root.canApply
                onClicked: root.replaceClicked()
                NRAcidGloss { anchors.fill: parent }
            }
            NRPressableButton {
                id: appendButton
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                implicitHeight: appendLabel.implicitHeight + 26
                enabled: root.canApply
                opacity: enabled ? 1 : 0.5
                text: "插入到原文后"
                Accessible.name: text
                containmentMask: appendSurface.hitShape
                background: NRGlassCapsule { id: appendSurface }
                contentItem: Item {
                    Text {
                        id: appendLabel
                        anchors.centerIn: parent
                        text: appendButton.text
                        textFormat: Text.PlainText
                        font: NRType.withWeight(NRType.callout, Font.Medium)
                        color: Brand.lime
                    }
                }
                onClicked: root.appendClicked()
            }
        }
        Item { implicitHeight: 16 }
    }
}
