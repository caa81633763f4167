import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Sorvex

// The sheet in which a prompt polish is watched and used. It opens while
// `flow` is set, shows the text growing until the result is there, then the
// result with an editable copy of the polished prompt. What "替换原文" and
// "插入到原文后" do is the presenting page's business (`replace`, `append`);
// `dismissed` tells the page the sheet has closed, by whatever means.
Popup {
    id: root
    property PromptOptimizeFlow flow: null
    // The editable copy of the polished prompt.
    property alias edited: resultView.edited
    readonly property bool hasResult: flow !== null && flow.hasResult
    signal replace(string text)
    signal append(string text)
    signal dismissed()

    parent: T.Overlay.overlay
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 0
    anchors.centerIn: parent
    width: parent ? Math.max(Math.min(560, parent.width - 40), Math.min(480, parent.width)) : 560
    height: parent ? Math.max(Math.min(560, parent.height - 40), Math.min(380, parent.height)) : 560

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

    property bool shownResult: false
    function syncFromFlow() {
        const now = root.flow !== null && root.flow.hasResult
        if (now && !root.shownResult)
            root.edited = root.flow.result.optimized
        root.shownResult = now
    }
    onFlowChanged: {
        root.edited = ""
        root.shownResult = false
        syncFromFlow()
        if (flow !== null)
            open()
        else
            close()
    }
    onHasResultChanged: syncFromFlow()
    onClosed: root.dismissed()

    T.Overlay.modal: Rectangle { color: Brand.withOpacity("black", Brand.dark ? 0.45 : 0.25) }

    background: Rectangle {
        radius: 18
        color: Brand.windowBackground
        border.width: 0.5
        border.color: Brand.hairline
    }

    contentItem: ColumnLayout {
        spacing: 0

        Item {
            Layout.fillWidth: true
            implicitHeight: 52
            Text {
                anchors.centerIn: parent
                text: "◈ 咒语优化"
                textFormat: Text.PlainText
                font: NRType.headline
                color: Brand.primary
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Button {
                id: cancelButton
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: "取消"
                flat: true
                Accessible.name: text
                background: null
                contentItem: Text {
                    text: cancelButton.text
                    textFormat: Text.PlainText
                    font: NRType.callout
                    color: Brand.lime
                    opacity: cancelButton.pressed ? 0.6 : 1
                }
                onClicked: root.close()
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 0.5
                color: Brand.hairline
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            PolishStreamingView {
                anchors.fill: parent
                streamedText: root.flow ? root.flow.streamedText : ""
                visible: opacity > 0
                opacity: root.hasResult ? 0 : 1
                Behavior on opacity { enabled: !NRDesign.reduceMotion; NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
            }
            PolishResultView {
                id: resultView
                anchors.fill: parent
                result: root.hasResult ? root.flow.result : null
                visible: opacity > 0
                opacity: root.hasResult ? 1 : 0
                Behavior on opacity { enabled: !NRDesign.reduceMotion; NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
                onReplaceClicked: root.apply(root.edited, false)
                onAppendClicked: root.apply(root.edited, true)
            }
        }
    }
}
