import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// The prompt console of the video page: the prompt editor, the polish button
// and the three parameter capsules, the error line and the generate button.
Item {
    id: root
    required property VideoPageController page
    required property var draft
    readonly property bool editing: editor.activeFocus

    function releaseFocus() {
        if (editor.activeFocus)
            root.forceActiveFocus()
    }
    function focusPrompt() { editor.forceActiveFocus() }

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
                objectName: "videoPromptPlaceholder"
                anchors.fill: parent
                anchors.topMargin: 2
                visible: !root.draft || root.draft.prompt === ""
                text: "描述你想要的镜头…"
                font.pixelSize: 22
                color: Brand.secondary
                elide: Text.ElideRight
            }
            ScrollView {
                anchors.fill: parent
                TextArea {
                    id: editor
                    objectName: "videoPromptField"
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
                    Accessible.name: "描述你想要的镜头…"
                }
            }
        }

        NRUnshownNote {
            Layout.fillWidth: true
            editorText: root.page.submitFlow.promptText
            editor: editor
        }

        // The capsules wrap onto a second line where the console is too
        // narrow for one: every setting stays in view with its whole title.
        Flow {
            id: capsules
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            spacing: 8
            NRPressableButton {
                id: polish
                objectName: "videoPolishButton"
                readonly property bool dim: root.page.submitFlow.promptEmpty || root.page.submitFlow.optimizeLoading
                enabled: !dim
                opacity: dim ? 0.6 : 1
                Accessible.name: "咒语优化"
                implicitWidth: polishRow.implicitWidth + 24
                implicitHeight: Math.max(32, polishRow.implicitHeight + 16)
                onClicked: root.page.submitFlow.startOptimize()
                background: Item {
                    NRGlassCapsule { anchors.fill: parent }
                    Rectangle {
                        anchors.fill: parent
                        radius: height / 2
                        color: "transparent"
                        border.width: 1
                        border.color: polish.dim ? "transparent" : Brand.withOpacity(Brand.lime, 0.35)
                        antialiasing: true
                    }
                }
                contentItem: Item {
                    Row {
                        id: polishRow
                        anchors.centerIn: parent
                        spacing: 6
                        BusyIndicator {
                            visible: root.page.submitFlow.optimizeLoading
                            running: visible
                            width: 12; height: 12
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            visible: !root.page.submitFlow.optimizeLoading
                            text: "◈"
                            font.pixelSize: NRType.captionSize
                            font.weight: Font.DemiBold
                            color: polish.dim ? Brand.secondary : Brand.lime
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            text: root.page.submitFlow.optimizeLoading ? "优化中" : "咒语优化"
                            font: NRType.withWeight(NRType.footnote, Font.Medium)
                            color: polish.dim ? Brand.secondary : Brand.lime
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }
            }
            NRParamCapsule {
                objectName: "videoModeCapsule"
                icon.name: "film"
                title: root.page.submitFlow.modeTitle
                minHeight: 32
                onClicked: root.page.panels.activePanel = "mode"
            }
            NRParamCapsule {
                objectName: "videoEngineCapsule"
                icon.name: "cpu"
                title: root.page.submitFlow.engineTitle
                highlighted: true
                minHeight: 32
                onClicked: root.page.panels.activePanel = "model"
            }
            NRParamCapsule {
                objectName: "videoParamsCapsule"
                icon.name: "slider.horizontal.3"
                title: root.page.submitFlow.paramsTitle
                minHeight: 32
                onClicked: root.page.panels.activePanel = "params"
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Text {
                Layout.fillWidth: true
                visible: root.page.submitFlow.errorText !== ""
                text: root.page.submitFlow.errorText
                textFormat: Text.PlainText
                font: NRType.footnote
                color: Brand.danger
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
            }
            Item { Layout.fillWidth: true; visible: root.page.submitFlow.errorText === "" }
            NRPressableButton {
                id: generate
                objectName: "videoGenerateButton"
                readonly property bool active: root.page.submitFlow.canSubmit
                enabled: active
                Accessible.name: root.page.submitFlow.generateTitle
                implicitWidth: genRow.implicitWidth + 40
                implicitHeight: genRow.implicitHeight + 24
                onClicked: root.page.submitFlow.startSubmit()
                background: Rectangle {
                    radius: height / 2
                    antialiasing: true
                    color: generate.active ? Brand.lime : Brand.withOpacity(Brand.primary, 0.15)
                }
                contentItem: Item {
                    Row {
                        id: genRow
                        anchors.centerIn: parent
                        spacing: 8
                        Item {
                            width: 16; height: 16
                            anchors.verticalCenter: parent.verticalCenter
                            BusyIndicator {
                                anchors.fill: parent
                                visible: root.page.submitFlow.submitting
                                running: visible
                            }
                            NRIcon {
                                anchors.centerIn: parent
                                visible: !root.page.submitFlow.submitting
                                name: "film"
                                size: 15
                                color: generate.active ? Brand.acidInk : Brand.disabledInk
                            }
                        }
                        Text {
                            text: root.page.submitFlow.generateTitle
                            font: NRType.headline
                            color: generate.active ? Brand.acidInk : Brand.disabledInk
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }
            }
        }
    }
}
