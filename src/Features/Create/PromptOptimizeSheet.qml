import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// The sheet in which a prompt polish is watched and used. It opens while
// `flow` is set, shows the text growing until the result is there, then the
// result with an editable copy of the polished prompt. What "替换原文" and
// "插入到原文后" do is the presenting page's business (`replace`, `append`);
// `dismissed` tells the page the sheet has closed, by whatever means.
NRSheet {
    id: root
    property PromptOptimizeFlow flow: null
    // The editable copy of the polished prompt, whole (its editor may hold its end).
    readonly property string edited: flow !== null ? flow.editedText.input : ""
    /// How the editable copy takes a paste: as the page's prompt does.
    property var promptRule: FieldRules.passage
    readonly property bool hasResult: flow !== null && flow.hasResult
    signal replace(string text)
    signal append(string text)

    title: "◈ 咒语优化"
    buttonTitle: "取消"

    // Applies the text through one of the page's actions, trimmed; blank text does nothing.
    function apply(text: string, toAppend: bool) {
        const trimmed = text.trim()
        if (trimmed.length === 0)
            return
        if (toAppend)
            root.append(trimmed)
        else
            root.replace(trimmed)
        root.close()
    }

    // The copy takes a paste as the page's prompt does.
    Binding {
        target: root.flow !== null ? root.flow.editedText : null
        property: "pasteRule"
        value: root.promptRule
        when: root.flow !== null
    }
    onFlowChanged: {
        if (flow !== null)
            open()
        else
            close()
    }

    Item {
        clip: true

        PolishStreamingView {
            anchors.fill: parent
            streamedText: root.flow ? root.flow.streamedText : ""
            visible: opacity > 0
            opacity: root.hasResult ? 0 : 1
            Behavior on opacity { enabled: !NRDesign.reduceMotion; NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
        }
        PolishResultView {
            anchors.fill: parent
            result: root.hasResult ? root.flow.result : null
            editorText: root.flow !== null ? root.flow.editedText : null
            promptRule: root.promptRule
            visible: opacity > 0
            opacity: root.hasResult ? 1 : 0
            Behavior on opacity { enabled: !NRDesign.reduceMotion; NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
            onReplaceClicked: root.apply(root.edited, false)
            onAppendClicked: root.apply(root.edited, true)
        }
    }
}
