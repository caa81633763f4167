import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// The parameter panel of the console capsule that was tapped: generation
// mode with the first frame, engine, or duration, ratio and resolution.
NRSheet {
    id: root
    required property VideoPageController page
    required property var draft
    title: page.panels.panelTitle
    buttonTitle: "完成"
    visible: page.panels.activePanel !== ""
    onDismissed: page.panels.activePanel = ""

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth
        ColumnLayout {
            width: scroll.availableWidth - 32
            x: 16
            y: 16
            spacing: 12

            // Mode and first frame
            NRSectionHeader {
                Layout.fillWidth: true
                visible: root.page.panels.activePanel === "mode"
                title: "生成方式"
                icon: "film"
                hint: root.draft && root.draft.mode === "image2video" ? "需选首帧图" : ""
            }
            Row {
                visible: root.page.panels.activePanel === "mode"
                spacing: 8
                Repeater {
                    model: [{ key: "text2video", title: "文生视频" }, { key: "image2video", title: "图生视频" }]
                    NRChip {
                        required property var modelData
                        title: modelData.title
                        selected: root.draft && root.draft.mode === modelData.key
                        onClicked: root.page.panels.chooseMode(modelData.key)
                    }
                }
            }
            Row {
                visible: root.page.panels.activePanel === "mode" && root.draft && root.draft.mode === "image2video"
                spacing: 12
                NRPressableButton {
                    objectName: "firstFrameBox"
                    width: 96; height: 96
                    Accessible.name: "首帧图"
                    onClicked: root.page.frames.startFirstFramePanel()
                    background: Rectangle {
                        radius: 16
                        color: Brand.withOpacity(Brand.primary, 0.06)
                        border.width: 1
                        border.color: Brand.withOpacity(Brand.lime, 0.5)
                    }
                    contentItem: Item {
                        Image {
                            anchors.fill: parent
                            visible: root.draft && root.draft.hasFirstFrame
                            source: root.draft && root.draft.hasFirstFrame ? root.draft.firstFrameDataUrl : ""
                            fillMode: Image.PreserveAspectCrop
                            asynchronous: true
                        }
                        Column {
                            anchors.centerIn: parent
                            spacing: 4
                            visible: !(root.draft && root.draft.hasFirstFrame)
                            NRIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "photo.badge.plus"; size: 22; color: Brand.lime }
                            Text { text: "首帧图"; font: NRType.footnote; color: Brand.lime }
                        }
                    }
                }
                NRPressableButton {
                    id: frameFileButton
                    width: 96; height: 96
                    Accessible.name: "文件…"
                    NRToolTip { visible: frameFileButton.hovered; text: "从 Mac 选择首帧图，也可以直接把图片拖进创作页" }
                    onClicked: root.page.frames.startFirstFramePanel()
                    background: Rectangle {
                        radius: 16
                        color: Brand.withOpacity(Brand.primary, 0.06)
                        border.width: 1
                        border.color: Brand.hairline
                    }
                    contentItem: Item {
                        Column {
                            anchors.centerIn: parent
                            spacing: 4
                            NRIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "folder"; size: 22; color: Brand.lime }
                            Text { text: "文件…"; font: NRType.footnote; color: Brand.lime }
                        }
                    }
                }
                NRPressableButton {
                    visible: root.draft && root.draft.hasFirstFrame
                    anchors.verticalCenter: parent.verticalCenter
                    Accessible.name: "移除"
                    onClicked: root.draft.clearFirstFrame()
                    background: null
                    contentItem: Text { text: "移除"; font: NRType.footnote; color: Brand.secondary }
                }
            }

            // Engine
            NRSectionHeader {
                Layout.fillWidth: true
                visible: root.page.panels.activePanel === "model"
                title: "引擎"
                icon: "cpu"
            }
            Repeater {
                model: root.page.panels.activePanel === "model" ? root.page.panels.engines : []
                NRPressableButton {
                    id: engineRow
                    required property var modelData
                    Layout.fillWidth: true
                    Accessible.name: modelData.name
                    implicitHeight: engineContent.implicitHeight + 32
                    onClicked: root.page.panels.chooseEngine(modelData.id)
                    background: Item {
                        NRGlassCard { anchors.fill: parent; radius: 20 }
                        Rectangle {
                            anchors.fill: parent
                            radius: 20
                            color: "transparent"
                            border.width: engineRow.modelData.selected ? 1.5 : 0
                            border.color: Brand.lime
                        }
                    }
                    contentItem: Item {
                        RowLayout {
                            id: engineContent
                            anchors.fill: parent
                            anchors.margins: 16
                            spacing: 12
                            Rectangle {
                                Layout.preferredWidth: 40
                                Layout.preferredHeight: 40
                                radius: 12
                                color: engineRow.modelData.selected ? Brand.lime : Brand.withOpacity(Brand.lime, 0.12)
                                NRIcon {
                                    anchors.centerIn: parent
                                    name: engineRow.modelData.icon
                                    size: 18
                                    color: engineRow.modelData.selected ? Brand.acidInk : Brand.lime
                                }
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 3
                                Row {
                                    spacing: 6
                                    Text { text: engineRow.modelData.name; font: NRType.headline; color: Brand.primary }
                                    Rectangle {
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: badge.implicitWidth + 12
                                        height: badge.implicitHeight + 4
                                        radius: height / 2
                                        color: Brand.withOpacity(Brand.lime, 0.15)
                                        Text {
                                            id: badge
                                            anchors.centerIn: parent
                                            text: engineRow.modelData.badge
                                            font.pixelSize: 11
                                            font.bold: true
                                            color: Brand.lime
                                        }
                                    }
                                }
                                Text {
                                    Layout.fillWidth: true
                                    text: engineRow.modelData.description
                                    font: NRType.footnote
                                    color: Brand.secondary
                                    elide: Text.ElideRight
                                }
                            }
                            NRPriceTag { text: engineRow.modelData.price; selected: engineRow.modelData.selected }
                        }
                    }
                }
            }

            // Duration, ratio, resolution
            NRSectionHeader {
                Layout.fillWidth: true
                visible: root.page.panels.activePanel === "params"
                title: "参数"
                icon: "slider.horizontal.3"
            }
            component ChipGroup: ColumnLayout {
                property string label
                default property alias chips: chipRow.data
                spacing: 8
                Text {
                    text: parent.label
                    font.family: NRType.monoLabel.family
                    font.pixelSize: NRType.monoLabel.pixelSize
                    font.letterSpacing: NRType.monoTracking
                    font.capitalization: Font.AllUppercase
                    color: Brand.secondary
                }
                Flow { id: chipRow; Layout.fillWidth: true; spacing: 8 }
            }
            ColumnLayout {
                Layout.fillWidth: true
                visible: root.page.panels.activePanel === "params"
                spacing: 16
                ChipGroup {
                    label: "时长"
                    Repeater {
                        model: root.page.panels.durations
                        NRChip {
                            required property var modelData
                            title: modelData.title
                            selected: modelData.selected
                            onClicked: root.page.panels.chooseDuration(modelData.value)
                        }
                    }
                }
                ChipGroup {
                    label: root.page.panels.ratioLabel
                    Repeater {
                        model: root.draft ? root.draft.ratios : []
                        NRChip {
                            required property string modelData
                            title: modelData
                            selected: root.draft && root.draft.ratio === modelData
                            enabled: root.page.panels.ratiosEnabled
                            opacity: root.page.panels.ratiosEnabled ? 1 : 0.4
                            onClicked: root.page.panels.chooseRatio(modelData)
                        }
                    }
                }
                ChipGroup {
                    label: "清晰度"
                    Repeater {
                        model: root.page.panels.resolutions
                        NRChip {
                            required property var modelData
                            title: modelData.title
                            selected: modelData.selected
                            onClicked: root.page.panels.chooseResolution(modelData.id)
                        }
                    }
                }
            }
        }
    }
}
