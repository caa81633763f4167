import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// The new-drama sheet: a story for the AI to break into shots, or a title for
// an empty project; style, length and voice; the estimate; then the stage
// view while the project is made. While it is made only the close button
// closes the sheet. Every opening starts from a fresh form.
NRSheet {
    id: sheet
    objectName: "dramaCreateSheet"
    property var appState: App.appState
    property var store: App.dramaStore
    readonly property bool creating: store !== null && store.list.creating
    /// The way to start shown when the sheet opens.
    property string initialMode: "ai"

    title: "新建漫剧项目"
    closeButton: true
    freshEachOpen: true
    minimumWidth: 480
    minimumHeight: 380
    idealWidth: 560
    // As tall as the form, so that the window shows it whole, estimate and
    // button included, wherever it has the room; a shorter window scrolls it,
    // its foot fading while more lies below.
    idealHeight: contentLoaded ? contentLoaded.implicitHeight + titleBarHeight : 560
    closePolicy: creating ? Popup.NoAutoClose : Popup.CloseOnEscape

    component FlowChips: Flickable {
        id: flow
        property var items: []
        property string selected
        signal picked(string item)
        implicitHeight: chipRow.implicitHeight
        contentWidth: chipRow.implicitWidth
        contentHeight: chipRow.implicitHeight
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Row {
            id: chipRow
            spacing: 8
            Repeater {
                model: flow.items
                NRChip {
                    required property string modelData
                    title: modelData
                    selected: modelData === flow.selected
                    onClicked: flow.picked(modelData)
                }
            }
        }
    }

    Item {
        id: body
        implicitHeight: formScroll.contentHeight
        DramaCreateController {
            id: form
            objectName: "dramaCreateForm"
            appState: sheet.appState
            store: sheet.store
            onFinished: sheet.close()
            Component.onCompleted: {
                mode = sheet.initialMode
                start()
            }
        }

        Flickable {
            id: formScroll
            anchors.fill: parent
            contentWidth: width
            contentHeight: column.implicitHeight + 32
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            opacity: form.creating ? 0 : 1
            enabled: !form.creating
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 250; easing.type: Easing.InOutQuad } }
            ScrollBar.vertical: ScrollBar { }

            ColumnLayout {
                id: column
                x: 16
                y: 16
                width: formScroll.width - 32
                spacing: 16

                // Mode switcher.
                Item {
                    Layout.fillWidth: true
                    implicitHeight: modeRow.implicitHeight + 12
                    NRGlassCard { anchors.fill: parent; radius: 28 }
                    RowLayout {
                        id: modeRow
                        anchors.fill: parent
                        anchors.margins: 6
                        spacing: 4
                        Repeater {
                            model: [{ mode: "ai", label: "✦ AI 拆解大纲" }, { mode: "manual", label: "手动搭建" }]
                            NRPressableButton {
                                id: segment
                                required property var modelData
                                readonly property bool current: form.mode === modelData.mode
                                objectName: "dramaMode_" + modelData.mode
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                implicitHeight: segmentText.implicitHeight + 20
                                Accessible.name: modelData.label
                                Accessible.checkable: true
                                Accessible.checked: current
                                onClicked: form.mode = modelData.mode
                                background: Rectangle {
                                    radius: height / 2
                                    color: segment.current ? Brand.lime : "transparent"
                                    Behavior on color { ColorAnimation { duration: 200; easing.type: Easing.InOutQuad } }
                                    // The selected segment's glassy sheen.
                                    Rectangle {
                                        anchors.fill: parent
                                        radius: parent.radius
                                        visible: segment.current
                                        gradient: Gradient {
                                            GradientStop { position: 0; color: Qt.rgba(1, 1, 1, 0.32) }
                                            GradientStop { position: 0.25; color: Qt.rgba(1, 1, 1, 0.06) }
                                            GradientStop { position: 0.5; color: "transparent" }
                                        }
                                    }
                                }
                                contentItem: Item {
                                    Text {
                                        id: segmentText
                                        anchors.centerIn: parent
                                        text: segment.modelData.label
                                        font: NRType.withWeight(NRType.callout, Font.DemiBold)
                                        color: segment.current ? Brand.acidInk : Brand.primary
                                    }
                                }
                            }
                        }
                    }
                }

                // Story (AI) or title (manual).
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    visible: form.mode === "ai"
                    NRSectionHeader { Layout.fillWidth: true; title: "一句话故事"; icon: "text.quote"; hint: "AI 拆成 4–8 个分镜" }
                    Item {
                        Layout.fillWidth: true
                        implicitHeight: Math.max(110, storyArea.implicitHeight)
                        NRFormField { anchors.fill: parent; focused: storyArea.activeFocus }
                        TextArea {
                            id: storyArea
                            objectName: "dramaStoryField"
                            anchors.fill: parent
                            padding: 8
                            wrapMode: TextEdit.Wrap
                            font: NRType.callout
                            color: Brand.primary
                            selectByMouse: true
                            background: null
                            Accessible.name: "一句话故事"
                            // It holds the story, or the end of a long one, which
                            // the form keeps whole; a paste is the form's to take.
                            Component.onCompleted: form.story.watchEditor(storyArea)
                        }
                        Text {
                            objectName: "dramaStoryPlaceholder"
                            visible: !form.story.hasInput
                            x: 12
                            y: 14
                            width: parent.width - 24
                            wrapMode: Text.Wrap
                            text: "例：深夜便利店，每位顾客都买走同一把黑伞，直到最后一位顾客把伞留在了收银台上……"
                            font: NRType.footnote
                            color: Brand.secondary
                        }
                    }
                    NRUnshownNote {
                        Layout.fillWidth: true
                        editorText: form.story
                        editor: storyArea
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    visible: form.mode === "manual"
                    NRSectionHeader {
                        Layout.fillWidth: true
                        title: "项目标题"
                        icon: "character.cursor.ibeam"
                        hint: "空项目起手，进分镜板手动加镜"
                    }
                    TextField {
                        id: titleField
                        objectName: "dramaTitleField"
                        Layout.fillWidth: true
                        implicitHeight: 44
                        leftPadding: 12
                        rightPadding: 12
                        font: NRType.callout
                        color: Brand.primary
                        placeholderText: "例如：企鹅飞行员的霓虹夜"
                        placeholderTextColor: Brand.secondary
                        selectByMouse: true
                        Accessible.name: "项目标题"
                        Accessible.description: placeholderText
                        background: NRFormField { focused: false }
                        FieldPaste.rule: form.titleRule
                        function sync() {
                            if (inputMethodComposing)
                                return
                            form.title = text
                            if (text !== form.title)
                                text = form.title
                        }
                        onTextChanged: sync()
                        onInputMethodComposingChanged: sync()
                    }
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    NRSectionHeader { Layout.fillWidth: true; title: "画风"; icon: "paintpalette" }
                    FlowChips {
                        Layout.fillWidth: true
                        items: App.dramaStore.styles
                        selected: form.style
                        onPicked: (item) => { form.style = item }
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    NRSectionHeader { Layout.fillWidth: true; title: "每镜时长"; icon: "timer" }
                    FlowChips {
                        Layout.fillWidth: true
                        items: form.secondsItems
                        selected: form.secondsLabel
                        onPicked: (item) => form.pickSeconds(item)
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    NRSectionHeader { Layout.fillWidth: true; title: "配音音色"; icon: "waveform"; hint: "整集合成的旁白/台词声线" }
                    FlowChips {
                        Layout.fillWidth: true
                        items: form.voiceLabels
                        selected: form.voiceLabel
                        onPicked: (item) => form.pickVoice(item)
                    }
                }

                Item {
                    Layout.fillWidth: true
                    implicitHeight: estimateRow.implicitHeight + 24
                    NRListCard { anchors.fill: parent; radius: 16 }
                    RowLayout {
                        id: estimateRow
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        spacing: 8
                        NRIcon { name: "bolt.fill"; size: NRType.smallIconSize; color: Brand.lime }
                        Text {
                            objectName: "dramaEstimate"
                            Layout.fillWidth: true
                            wrapMode: Text.Wrap
                            textFormat: Text.StyledText
                            // Our own texts only: digits and fixed words.
                            text: form.estimateLead + "<b><font color=\"" + Brand.lime + "\">" + form.estimateFigure
                                  + "</font></b>" + form.estimateTail
                            font: NRType.footnote
                            color: Brand.secondary
                            Accessible.name: form.estimateText
                        }
                        Text {
                            objectName: "dramaBalance"
                            visible: form.balanceText !== ""
                            text: form.balanceText
                            font: NRType.withWeight(NRType.footnote, Font.Medium)
                            color: Brand.secondary
                        }
                    }
                }

                Text {
                    objectName: "dramaLocalError"
                    visible: form.localError !== ""
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: form.localError
                    textFormat: Text.PlainText
                    font: NRType.footnote
                    color: Brand.danger
                }

                NRLimeCTA {
                    objectName: "dramaSubmitButton"
                    Layout.fillWidth: true
                    text: form.submitTitle
                    enabled: form.canSubmit
                    Accessible.description: form.estimateAccessibility
                    onClicked: {
                        body.forceActiveFocus()
                        form.submit()
                    }
                }
            }
        }

        NRScrollFade {
            anchors.left: formScroll.left
            anchors.right: formScroll.right
            anchors.bottom: formScroll.bottom
            flickable: formScroll
        }

        // The stage view, over the invisible form.
        ColumnLayout {
            objectName: "dramaProgressView"
            anchors.fill: parent
            anchors.leftMargin: 20
            anchors.rightMargin: 20
            spacing: 24
            opacity: form.creating ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 250; easing.type: Easing.InOutQuad } }
            Accessible.role: Accessible.StaticText
            Accessible.name: "AI 正在拆解你的故事，" + form.stageRows[form.activeStage] + "，拆解通常需要 10–30 秒，请勿关闭"

            Item { Layout.fillHeight: true }
            Item {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 96
                implicitHeight: 96
                Repeater {
                    model: 4
                    Rectangle {
                        required property int index
                        anchors.centerIn: parent
                        width: 96 + index * 12
                        height: width
                        radius: width / 2
                        color: Brand.withOpacity(Brand.lime, 0.18 / (index + 1))
                    }
                }
                NRIcon { anchors.centerIn: parent; name: "film.stack"; size: 40; color: Brand.lime }
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: "AI 正在拆解你的故事"
                font: NRType.title3
                color: Brand.primary
            }
            Item {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: Math.min(360, parent.width)
                implicitHeight: stageColumn.implicitHeight + 32
                NRGlassCard { anchors.fill: parent; radius: 20 }
                Column {
                    id: stageColumn
                    x: 16
                    y: 16
                    spacing: 12
                    Repeater {
                        model: form.stageRows
                        Row {
                            id: stageRow
                            required property string modelData
                            required property int index
                            readonly property int active: form.activeStage
                            spacing: 12
                            Item {
                                width: 20
                                height: 20
                                NRIcon {
                                    anchors.centerIn: parent
                                    visible: stageRow.index !== stageRow.active
                                    name: stageRow.index < stageRow.active ? "checkmark.circle.fill" : "circle"
                                    size: 18
                                    color: stageRow.index < stageRow.active ? Brand.lime : Brand.withOpacity(Brand.primary, 0.35)
                                }
                                BusyIndicator {
                                    anchors.fill: parent
                                    visible: stageRow.index === stageRow.active
                                    running: visible && form.creating
                                    // The style's own 6-point inset would leave no room at this size.
                                    padding: 0
                                    palette.dark: Brand.lime
                                }
                            }
                            Text {
                                objectName: "dramaStage" + stageRow.index
                                anchors.verticalCenter: parent.verticalCenter
                                text: stageRow.modelData
                                font: NRType.callout
                                color: stageRow.index <= stageRow.active ? Brand.primary : Brand.secondary
                            }
                        }
                    }
                }
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: "拆解通常需要 10–30 秒，请勿关闭"
                font: NRType.footnote
                color: Brand.secondary
            }
            Item { Layout.fillHeight: true }
        }
    }
}
