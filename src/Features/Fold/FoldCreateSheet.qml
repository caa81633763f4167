import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// The new fold sheet: theme, brand and copy points on the left; design mode,
// estimate and the submit button on the right. While the service plans the
// leaflet a planning view covers the form, and only the close button closes
// the sheet. Every opening starts from an empty form.
NRSheet {
    id: sheet
    objectName: "foldCreateSheet"
    property var appState: App.appState
    property var store: App.foldStore
    readonly property bool planning: store !== null && store.list.creating

    title: "新建折页"
    closeButton: true
    freshEachOpen: true
    focusFirstField: true
    minimumWidth: 640
    minimumHeight: 420
    idealWidth: 760
    idealHeight: 620
    // Planning: neither Escape nor a click outside closes it, only the close button.
    closePolicy: planning ? Popup.NoAutoClose : Popup.CloseOnEscape
    // The recharge sheet opened from here comes over this one.
    z: RechargeCenter.isOpen ? -1 : 0

    Item {
        id: body
        FoldCreateController {
            id: form
            objectName: "foldCreateForm"
            appState: sheet.appState
            store: sheet.store
            onDismissRequested: sheet.close()
        }

        Flickable {
            id: formScroll
            anchors.fill: parent
            contentWidth: width
            contentHeight: columns.implicitHeight + 32
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            opacity: form.creating ? 0 : 1
            enabled: !form.creating
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 250; easing.type: Easing.InOutQuad } }
            ScrollBar.vertical: ScrollBar { }

            RowLayout {
                id: columns
                x: 16
                y: 16
                width: formScroll.width - 32
                spacing: 20

                // Left: what the leaflet says.
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.alignment: Qt.AlignTop
                    spacing: 16

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        NRSectionHeader { Layout.fillWidth: true; title: "折页主题"; icon: "text.quote"; hint: "必填" }
                        FoldLimitedField {
                            objectName: "foldThemeField"
                            Layout.fillWidth: true
                            label: "折页主题"
                            placeholderText: "例如：社区咖啡店开业宣传"
                            value: form.theme
                            FieldPaste.rule: form.themeRule
                            onEdited: (text) => { form.theme = text }
                        }
                        Text {
                            Layout.alignment: Qt.AlignRight
                            text: form.themeCounter
                            font.pixelSize: NRType.caption2Size
                            font.family: NRType.monoLabel.family // digits of one width
                            color: form.themeAtLimit ? Brand.danger : Brand.secondary
                        }
                    }

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        NRSectionHeader { Layout.fillWidth: true; title: "品牌名"; icon: "tag"; hint: "可选，印在封面/封底" }
                        FoldLimitedField {
                            objectName: "foldBrandField"
                            Layout.fillWidth: true
                            label: "品牌名"
                            placeholderText: "例如：Sorvex咖啡"
                            value: form.brand
                            FieldPaste.rule: form.brandRule
                            onEdited: (text) => { form.brand = text }
                        }
                    }

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        NRSectionHeader {
                            Layout.fillWidth: true
                            title: "文案要点"
                            icon: "list.bullet.rectangle"
                            hint: "可选，卖点/活动/联系方式，AI 会拆到各面"
                        }
                        Item {
                            Layout.fillWidth: true
                            implicitHeight: Math.max(110, contentArea.implicitHeight)
                            NRFormField { anchors.fill: parent; focused: contentArea.activeFocus }
                            TextArea {
                                id: contentArea
                                objectName: "foldContentField"
                                anchors.fill: parent
                                padding: 8
                                wrapMode: TextEdit.Wrap
                                font: NRType.callout
                                color: Brand.primary
                                selectByMouse: true
                                background: null
                                Accessible.name: "文案要点"
                                // It holds the copy points, or the end of long ones,
                                // which the form keeps whole; a paste is the form's to take.
                                Component.onCompleted: form.contentText.watchEditor(contentArea)
                            }
                            Text {
                                objectName: "foldContentPlaceholder"
                                visible: form.contentPlaceholderVisible
                                x: 12
                                y: 14
                                width: parent.width - 24
                                wrapMode: Text.Wrap
                                text: "例：主打手冲与轻食；开业周第二杯半价；地址：滨江路 12 号；电话：0571-8888XXXX"
                                font: NRType.footnote
                                color: Brand.secondary
                            }
                        }
                        NRUnshownNote {
                            Layout.fillWidth: true
                            editorText: form.contentText
                            editor: contentArea
                        }
                        Text {
                            Layout.alignment: Qt.AlignRight
                            text: form.contentCounter
                            font.pixelSize: NRType.caption2Size
                            font.family: NRType.monoLabel.family // digits of one width
                            color: form.contentAtLimit ? Brand.danger : Brand.secondary
                        }
                    }

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        NRSectionHeader { Layout.fillWidth: true; title: "折数"; icon: "rectangle.split.3x1"; hint: "折数 × 2 = 面数" }
                        Row {
                            spacing: 8
                            Repeater {
                                model: form.foldChoices
                                NRChip {
                                    required property var modelData
                                    objectName: "foldChip" + modelData.folds
                                    title: modelData.label
                                    selected: form.folds === modelData.folds
                                    onClicked: form.folds = modelData.folds
                                }
                            }
                        }
                    }
                }

                // Right: how it is made and what it costs.
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.alignment: Qt.AlignTop
                    spacing: 16

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        NRSectionHeader { Layout.fillWidth: true; title: "设计模式"; icon: "paintbrush.pointed" }
                        Repeater {
                            model: form.modeCards
                            FoldModeCard {
                                required property var modelData
                                Layout.fillWidth: true
                                card: modelData
                                selected: form.mode === modelData.mode
                                onClicked: form.mode = modelData.mode
                            }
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
                                objectName: "foldEstimate"
                                Layout.fillWidth: true
                                wrapMode: Text.Wrap
                                textFormat: Text.StyledText
                                // Our own texts only: digits and fixed words.
                                text: form.estimateFigure === "" ? form.estimateLead
                                      : form.estimateLead + "<b><font color=\"" + Brand.lime + "\">"
                                        + form.estimateFigure + "</font></b>"
                                font: NRType.footnote
                                color: Brand.secondary
                            }
                            Text {
                                visible: form.balanceText !== ""
                                text: form.balanceText
                                font: NRType.withWeight(NRType.footnote, Font.Medium)
                                color: Brand.secondary
                            }
                        }
                    }

                    Text {
                        objectName: "foldLocalError"
                        visible: form.localError !== ""
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: form.localError
                        textFormat: Text.PlainText
                        font: NRType.footnote
                        color: Brand.danger
                    }

                    NRLimeCTA {
                        objectName: "foldSubmitButton"
                        Layout.fillWidth: true
                        text: form.submitTitle
                        enabled: form.canSubmit
                        Accessible.description: form.estimateAccessibility
                        onClicked: {
                            // No text input keeps the focus once the request is on its way.
                            body.forceActiveFocus()
                            form.submit()
                        }
                    }
                }
            }
        }

        // The planning view: static, over the invisible form.
        Column {
            objectName: "foldPlanningView"
            anchors.centerIn: parent
            width: parent.width - 40
            spacing: 24
            opacity: form.creating ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 250; easing.type: Easing.InOutQuad } }
            Accessible.role: Accessible.StaticText
            Accessible.name: "AI 正在规划你的折页版面，正在逐面撰写文案与设计指令…，规划通常需要 10–30 秒，请勿关闭"

            Item {
                width: 96
                height: 96
                anchors.horizontalCenter: parent.horizontalCenter
                // A soft lime disc.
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
                NRIcon { anchors.centerIn: parent; name: "rectangle.split.3x1"; size: 40; color: Brand.lime }
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "AI 正在规划你的折页版面"
                font: NRType.title3
                color: Brand.primary
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "正在逐面撰写文案与设计指令…"
                font: NRType.callout
                color: Brand.secondary
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "规划通常需要 10–30 秒，请勿关闭"
                font: NRType.footnote
                color: Brand.secondary
            }
        }

        FoldAlert {
            objectName: "foldShortageAlert"
            visible: form.insufficientCreditsText !== ""
            title: "积分不足"
            message: form.insufficientCreditsText
            actionTitle: "去充值"
            cancelTitle: "知道了"
            onAccepted: form.openRecharge()
            onDismissed: form.closeShortageAlert()
        }
    }
}
