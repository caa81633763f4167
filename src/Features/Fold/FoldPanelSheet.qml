import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// The panel editor: the preview, the failed banner, the form (the brief in
// the AI design mode, else the five blocks) and save / regenerate. Every
// opening starts afresh and fills the form once from the panel. While this
// panel saves or regenerates only the close button closes the sheet.
NRSheet {
    id: sheet
    property var store: App.foldStore
    property int panelIndex: -1
    readonly property var editor: contentLoaded ? contentLoaded.editor : null
    readonly property bool busy: editor !== null && editor.busy

    title: editor !== null ? editor.navigationTitle : "面板编辑"
    closeButton: true
    freshEachOpen: true
    focusFirstField: false
    closePolicy: busy ? Popup.NoAutoClose : Popup.CloseOnEscape
    // The recharge sheet opened from here comes over this one.
    z: RechargeCenter.isOpen ? -1 : 0

    Item {
        id: body
        readonly property alias editor: editor

        FoldPanelEditor {
            id: editor
            objectName: "foldPanelEditor"
            store: sheet.store
            panelIndex: sheet.panelIndex
        }

        BusyIndicator {
            objectName: "foldPanelLoading"
            anchors.centerIn: parent
            visible: !editor.hasPanel
            running: visible
            palette.dark: Brand.lime
        }

        Flickable {
            id: scroll
            anchors.fill: parent
            visible: editor.hasPanel
            contentWidth: width
            contentHeight: column.implicitHeight + 32
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { }

            ColumnLayout {
                id: column
                x: 16
                y: 16
                width: scroll.width - 32
                spacing: 16

                // Preview.
                Item {
                    id: previewFrame
                    objectName: "foldPanelPreview"
                    Layout.fillWidth: true
                    implicitHeight: 320
                    clip: true
                    readonly property bool loaded: preview.phase === NRThumbView.Success
                    readonly property bool failed: editor.previewUrl.toString() !== ""
                                                   && preview.phase === NRThumbView.Failure
                    Rectangle {
                        anchors.fill: parent
                        radius: 16
                        color: Brand.withOpacity(Brand.primary, 0.06)
                        visible: !previewFrame.loaded && !previewFrame.failed
                        BusyIndicator {
                            anchors.centerIn: parent
                            running: parent.visible
                            palette.dark: Brand.lime
                        }
                    }
                    PlaceholderArt {
                        anchors.fill: parent
                        visible: previewFrame.failed
                        prompt: editor.placeholderSeed
                    }
                    ZoomableImage {
                        anchors.fill: parent
                        // The form scrolls under the wheel, its buttons below.
                        wheelScrollsAround: true
                        NRThumbView {
                            id: preview
                            anchors.fill: parent
                            url: editor.previewUrl
                            fillMode: NRThumbView.PreserveAspectFit
                            // The full image, decoded no larger than this frame's largest zoom.
                            targetPixels: 1600
                            cached: false
                            visible: previewFrame.loaded
                        }
                    }
                }

                // Failed banner.
                Item {
                    objectName: "foldPanelFailedBanner"
                    visible: editor.showFailedBanner
                    Layout.fillWidth: true
                    implicitHeight: bannerRow.implicitHeight + 24
                    NRListCard { anchors.fill: parent; radius: 16 }
                    RowLayout {
                        id: bannerRow
                        x: 12
                        y: 12
                        width: parent.width - 24
                        spacing: 8
                        NRIcon { name: "exclamationmark.triangle.fill"; size: 14; color: Brand.danger }
                        Text {
                            Layout.fillWidth: true
                            wrapMode: Text.Wrap
                            text: editor.failedText
                            textFormat: Text.PlainText
                            font: NRType.footnote
                            color: Brand.danger
                        }
                    }
                }

                // The brief (AI design mode).
                ColumnLayout {
                    objectName: "foldBriefForm"
                    visible: editor.isAIMode
                    Layout.fillWidth: true
                    spacing: 8
                    NRSectionHeader {
                        Layout.fillWidth: true
                        title: "整面设计稿指令"
                        icon: "text.alignleft"
                        hint: "逐字文案 + 排版 + 配色，改后需重出该面"
                    }
                    FoldLimitedArea {
                        objectName: "foldBriefField"
                        Layout.fillWidth: true
                        minimumHeight: 130
                        editorText: editor.briefEditorText
                        label: "整面设计稿指令"
                        placeholder: "描述这一面的完整设计：文案（引号包住逐字内容）、排版结构、配色、氛围"
                    }
                    Text {
                        objectName: "foldBriefCounter"
                        Layout.alignment: Qt.AlignRight
                        text: editor.briefCounter
                        font.pixelSize: 11
                        color: editor.briefAtLimit ? Brand.danger : Brand.secondary
                        Accessible.role: Accessible.StaticText
                        Accessible.name: "字数 " + text
                    }
                }

                // The five blocks (every other mode).
                ColumnLayout {
                    objectName: "foldComposeForm"
                    visible: !editor.isAIMode
                    Layout.fillWidth: true
                    spacing: 12

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        NRSectionHeader { Layout.fillWidth: true; title: "标题"; icon: "character.cursor.ibeam" }
                        FoldLimitedField {
                            objectName: "foldPanelTitleField"
                            Layout.fillWidth: true
                            label: "标题"
                            placeholderText: "面板标题"
                            value: editor.title
                            FieldPaste.rule: editor.titleRule
                            onEdited: (text) => { editor.title = text }
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        NRSectionHeader {
                            Layout.fillWidth: true
                            title: "副标题"
                            icon: "text.line.first.and.arrowtriangle.forward"
                        }
                        FoldLimitedField {
                            Layout.fillWidth: true
                            label: "副标题"
                            placeholderText: "副标题（可空）"
                            value: editor.subtitle
                            FieldPaste.rule: editor.subtitleRule
                            onEdited: (text) => { editor.subtitle = text }
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        NRSectionHeader { Layout.fillWidth: true; title: "正文"; icon: "text.justify.leading" }
                        FoldLimitedArea {
                            Layout.fillWidth: true
                            minimumHeight: 88
                            editorText: editor.bodyEditorText
                            label: "正文"
                            placeholder: "面板正文（可空）"
                        }
                        Text {
                            objectName: "foldBodyCounter"
                            Layout.alignment: Qt.AlignRight
                            text: editor.bodyCounter
                            font.pixelSize: 11
                            color: editor.bodyAtLimit ? Brand.danger : Brand.secondary
                            Accessible.role: Accessible.StaticText
                            Accessible.name: "字数 " + text
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        NRSectionHeader { Layout.fillWidth: true; title: "脚注"; icon: "text.append" }
                        FoldLimitedField {
                            Layout.fillWidth: true
                            label: "脚注"
                            placeholderText: "脚注小字（可空）"
                            value: editor.footer
                            FieldPaste.rule: editor.footerRule
                            onEdited: (text) => { editor.footer = text }
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        NRSectionHeader {
                            Layout.fillWidth: true
                            title: "数据亮点"
                            icon: "number"
                            hint: "最多 4 条，如 100亩 / 9米"
                        }
                        Repeater {
                            model: editor.stats
                            RowLayout {
                                id: statRow
                                required property var modelData
                                required property int index
                                Layout.fillWidth: true
                                spacing: 8
                                FoldLimitedField {
                                    Layout.fillWidth: true
                                    label: "数据亮点 " + (statRow.index + 1) + " 数字"
                                    placeholderText: "数字"
                                    value: statRow.modelData.num
                                    FieldPaste.rule: editor.statTextRule
                                    onEdited: (text) => editor.setStatNum(statRow.index, text)
                                }
                                FoldLimitedField {
                                    Layout.fillWidth: true
                                    label: "数据亮点 " + (statRow.index + 1) + " 标签"
                                    placeholderText: "标签"
                                    value: statRow.modelData.label
                                    FieldPaste.rule: editor.statTextRule
                                    onEdited: (text) => editor.setStatLabel(statRow.index, text)
                                }
                                NRPressableButton {
                                    implicitWidth: 28
                                    implicitHeight: 28
                                    Accessible.name: "删除该条数据"
                                    onClicked: editor.removeStat(statRow.index)
                                    background: Item { }
                                    contentItem: Item {
                                        NRIcon { anchors.centerIn: parent; name: "minus.circle.fill"; size: 16; color: Brand.secondary }
                                    }
                                }
                            }
                        }
                        NRPressableButton {
                            objectName: "foldAddStat"
                            visible: editor.canAddStat
                            Accessible.name: "添加数据"
                            onClicked: editor.addStat()
                            background: Item { }
                            contentItem: Row {
                                spacing: 4
                                NRIcon { name: "plus"; size: NRType.smallIconSize; color: Brand.lime; anchors.verticalCenter: parent.verticalCenter }
                                Text {
                                    text: "添加数据"
                                    font: NRType.withWeight(NRType.footnote, Font.DemiBold)
                                    color: Brand.lime
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                            }
                        }
                    }
                }

                // Actions.
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Text {
                        objectName: "foldSavedNote"
                        visible: editor.showSavedNote
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: "已保存 · 重出该面后才生效"
                        font.pixelSize: 11
                        color: Brand.secondary
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 12
                        NRPressableButton {
                            id: saveButton
                            objectName: "foldPanelSave"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            enabled: !editor.busy
                            opacity: enabled ? 1 : 0.5
                            Accessible.name: editor.saveTitle
                            topPadding: 12
                            bottomPadding: 12
                            containmentMask: NRCapsuleMask { width: saveButton.width; height: saveButton.height }
                            onClicked: {
                                sheet.contentItem.forceActiveFocus()
                                editor.save()
                            }
                            background: Rectangle {
                                radius: height / 2
                                color: Brand.lime
                                NRAcidGloss { anchors.fill: parent }
                            }
                            contentItem: Item {
                                implicitHeight: saveRow.implicitHeight
                                Row {
                                    id: saveRow
                                    anchors.centerIn: parent
                                    spacing: 4
                                    BusyIndicator {
                                        visible: editor.saving
                                        running: visible
                                        width: 16; height: 16
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                    Text {
                                        text: editor.saveTitle
                                        font: NRType.withWeight(NRType.callout, Font.DemiBold)
                                        color: Brand.acidInk
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                }
                            }
                        }
                        NRPressableButton {
                            id: regenerateButton
                            objectName: "foldPanelRegenerate"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            enabled: !editor.busy
                            opacity: enabled ? 1 : 0.5
                            Accessible.name: editor.regenerateTitle
                            topPadding: 12
                            bottomPadding: 12
                            containmentMask: regenerateCapsule.hitShape
                            onClicked: {
                                sheet.contentItem.forceActiveFocus()
                                confirm.open()
                            }
                            background: NRGlassCapsule { id: regenerateCapsule }
                            contentItem: Item {
                                implicitHeight: regenerateRow.implicitHeight
                                Row {
                                    id: regenerateRow
                                    anchors.centerIn: parent
                                    spacing: 4
                                    BusyIndicator {
                                        visible: editor.regenerating
                                        running: visible
                                        width: 16; height: 16
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                    NRIcon {
                                        visible: !editor.regenerating
                                        name: "arrow.triangle.2.circlepath"
                                        size: 14
                                        color: Brand.primary
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                    Text {
                                        text: editor.regenerateTitle
                                        font: NRType.withWeight(NRType.callout, Font.DemiBold)
                                        color: Brand.primary
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        FoldAlert {
            id: confirm
            objectName: "foldRegenerateConfirm"
            title: editor.confirmTitle
            message: editor.confirmMessage
            actionTitle: "确认重出"
            destructive: true
            cancelTitle: "取消"
            onAccepted: editor.regenerate()
        }

        FoldAlert {
            objectName: "foldPanelShortageAlert"
            visible: editor.insufficientCreditsText !== ""
            title: "积分不足"
            message: editor.insufficientCreditsText
            actionTitle: "去充值"
            cancelTitle: "知道了"
            onAccepted: editor.openRecharge()
            onDismissed: editor.dismissShortageAlert()
        }
    }
}
