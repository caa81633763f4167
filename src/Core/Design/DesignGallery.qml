import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// Every component of the design system on one page, for looking at them in
// both appearances (the switch at the top, or -appearance dark|light).
ApplicationWindow {
    id: window
    width: 1560
    height: 980
    visible: true
    title: "Sorvex design gallery"
    color: Brand.windowBackground

    component Panel: Item {
        id: panel
        property string heading
        property string icon: "sparkles"
        default property alias body: bodyColumn.data
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        implicitHeight: bodyColumn.implicitHeight + 60
        NRGlassCard { anchors.fill: parent; radius: 20 }
        NRSectionHeader {
            id: header
            x: 16; y: 14
            width: panel.width - 32
            title: panel.heading
            icon: panel.icon
        }
        ColumnLayout {
            id: bodyColumn
            x: 16; y: 46
            width: panel.width - 32
            spacing: 10
        }
    }

    AuroraBackground { id: aurora; anchors.fill: parent; spotlight: true }
    property Item nrBackdrop: auroraBackdrop
    NRBackdrop { id: auroraBackdrop; sourceItem: aurora }

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth
        GridLayout {
            width: parent.width - 40
            x: 20; y: 20
            columns: 3
            columnSpacing: 16
            rowSpacing: 16

            Panel {
                heading: "外观 Appearance"
                icon: "circle.lefthalf.filled"
                RowLayout {
                    spacing: 8
                    NRChip { title: "跟随系统"; selected: Brand.appearance === "system"; onClicked: Brand.appearance = "system" }
                    NRChip { title: "深色"; selected: Brand.appearance === "dark"; onClicked: Brand.appearance = "dark" }
                    NRChip { title: "浅色"; selected: Brand.appearance === "light"; onClicked: Brand.appearance = "light" }
                }
                RowLayout {
                    spacing: 8
                    NRChip { title: "减弱动态效果"; selected: NRDesign.reduceMotion; onClicked: NRDesign.reduceMotion = !NRDesign.reduceMotion }
                }
                Text { text: "Sorvex 大标题"; font: NRType.largeTitle; color: Brand.inkText }
                Text { text: "Title 2 标题二"; font: NRType.title2; color: Brand.primary }
                Text { text: "Title 3 标题三"; font: NRType.title3; color: Brand.primary }
                Text { text: "Headline 标题"; font: NRType.headline; color: Brand.primary }
                Text { text: "Callout 说明文字"; font: NRType.callout; color: Brand.primary }
                Text { text: "Footnote 脚注"; font: NRType.footnote; color: Brand.secondary }
                Text {
                    text: "MONO LABEL · 11PT"
                    font.family: NRType.monoLabel.family
                    font.pixelSize: NRType.monoLabel.pixelSize
                    font.weight: NRType.monoLabel.weight
                    font.letterSpacing: NRType.monoTracking
                    color: Brand.inkText2
                }
            }

            Panel {
                heading: "色板 Palette"
                icon: "paintpalette"
                Flow {
                    Layout.fillWidth: true
                    spacing: 6
                    Repeater {
                        model: ["lime", "acidInk", "neon", "ink", "inkText", "inkText2", "stageSurface", "stageAccent",
                            "stageText", "stageHint", "stageFill", "stageStroke", "hairline", "disabledInk", "stripBand",
                            "onDarkHairline", "onDarkText", "onDarkHint", "onDarkFill", "onDarkStroke", "neonInk",
                            "danger", "pending", "glassTopEdgeTop", "glassTopEdgeBottom", "glassEdgeTop", "glassEdgeBottom"]
                        Column {
                            required property string modelData
                            spacing: 2
                            width: 62
                            Rectangle {
                                width: 62; height: 30; radius: 8
                                color: Brand[parent.modelData]
                                border.width: 1
                                border.color: Brand.hairline
                            }
                            Text {
                                width: 62
                                text: parent.modelData
                                font.pixelSize: 8
                                elide: Text.ElideRight
                                color: Brand.secondary
                            }
                        }
                    }
                }
            }

            Panel {
                heading: "控件 Controls"
                icon: "slider.horizontal.3"
                Flow {
                    Layout.fillWidth: true
                    spacing: 8
                    NRParamCapsule { icon.name: "aspectratio"; title: "16:9"; trailing: "chevron.up.chevron.down"; minHeight: 34 }
                    NRParamCapsule { icon.name: "sparkles"; title: "高清 2K"; highlighted: true; minHeight: 34 }
                    NRParamCapsule { icon.name: "photo"; title: "一个很长很长的参数标题会被截断"; minHeight: 34; width: 170 }
                    NRCreditsPill { balance: 12000 }
                    NRGlassCircleButton { icon.name: "mic.fill"; label: "语音" }
                    NRGlassCircleButton { icon.name: "paperplane.fill"; label: "发送"; tint: Brand.lime }
                    NRGlassCloseButton {}
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: 8
                    NRChip { title: "电商"; selected: true }
                    NRChip { title: "海报" }
                    NRPriceTag { text: "20 积分"; selected: true }
                    NRPriceTag { text: "+10" }
                }
                NRSectionHeader { Layout.fillWidth: true; title: "引擎"; icon: "cpu"; hint: "选择生成模型" }
            }

            Panel {
                heading: "表单 Forms"
                icon: "text.cursor"
                TextField {
                    id: field
                    Layout.fillWidth: true
                    placeholderText: "手机号"
                    Accessible.name: placeholderText
                    font: NRType.callout
                    color: Brand.primary
                    placeholderTextColor: Brand.secondary
                    leftPadding: 16; rightPadding: 16
                    background: NRFormField { focused: field.activeFocus }
                    FieldPaste.rule: FieldRules.line
                }
                TextField {
                    Layout.fillWidth: true
                    placeholderText: "已聚焦的样子"
                    Accessible.name: placeholderText
                    font: NRType.callout
                    color: Brand.primary
                    placeholderTextColor: Brand.secondary
                    leftPadding: 16; rightPadding: 16
                    background: NRFormField { focused: true }
                    FieldPaste.rule: FieldRules.line
                }
                NRLimeCTA { Layout.fillWidth: true; text: "登录" }
                NRLimeCTA { Layout.fillWidth: true; text: "提交中"; enabled: false; busy: true }
                Item {
                    Layout.fillWidth: true
                    implicitHeight: 48
                    Rectangle { anchors.fill: parent; radius: height / 2; color: Brand.lime }
                    Text { anchors.centerIn: parent; text: "新建项目"; font: NRType.headline; color: Brand.acidInk }
                    NRAcidGloss { anchors.fill: parent }
                }
            }

            Panel {
                heading: "卡片 Cards"
                icon: "square.grid.2x2"
                RowLayout {
                    spacing: 10
                    NRHoverLift {
                        Layout.preferredWidth: 130; Layout.preferredHeight: 90
                        NRListCard { anchors.fill: parent; radius: 16 }
                        Text { anchors.centerIn: parent; text: "列表卡片"; color: Brand.primary; font: NRType.footnote }
                    }
                    Item {
                        Layout.preferredWidth: 130; Layout.preferredHeight: 90
                        NRGlassCard { anchors.fill: parent; radius: 0 }
                        Text { anchors.centerIn: parent; text: "直角玻璃"; color: Brand.primary; font: NRType.footnote }
                    }
                    Item {
                        Layout.preferredWidth: 90; Layout.preferredHeight: 90
                        clip: true
                        PlaceholderArt { anchors.fill: parent; prompt: "abc" }
                    }
                }
                // Glass over sharp content: the stripes and the word behind
                // the capsule show blurred through it.
                Item {
                    id: frostDemo
                    Layout.fillWidth: true
                    Layout.preferredHeight: 70
                    property Item nrBackdrop: frostBackdrop
                    Item {
                        id: stripes
                        anchors.fill: parent
                        Row {
                            Repeater {
                                model: Math.ceil(frostDemo.width / 12)
                                Rectangle {
                                    required property int index
                                    width: 12; height: stripes.height
                                    color: index % 2 ? Brand.lime : Brand.danger
                                }
                            }
                        }
                        Text { x: 12; anchors.verticalCenter: parent.verticalCenter; text: "FROSTED 磨砂"; color: "white"; font: NRType.title2 }
                    }
                    NRBackdrop { id: frostBackdrop; sourceItem: stripes }
                    NRGlassCapsule {
                        x: 40; y: 12
                        width: frostDemo.width - 80; height: frostDemo.height - 24
                        Text { anchors.centerIn: parent; text: "玻璃 Glass"; color: Brand.primary; font: NRType.headline }
                    }
                }
                RowLayout {
                    spacing: 10
                    NRThumbImage {
                        Layout.preferredWidth: 90; Layout.preferredHeight: 90
                        url: ""
                        targetPixels: 180
                        clip: true
                        PlaceholderArt { anchors.fill: parent; prompt: "未能加载" }
                    }
                    NRDevelopReveal {
                        Layout.preferredWidth: 90; Layout.preferredHeight: 90
                        clip: true
                        PlaceholderArt { anchors.fill: parent; prompt: "赛博朋克城市夜景" }
                    }
                    NRBrandHalo {}
                }
            }

            Panel {
                heading: "动效 Motion"
                icon: "wand.and.stars"
                Item {
                    Layout.fillWidth: true
                    implicitHeight: 70
                    clip: true
                    Rectangle { anchors.fill: parent; radius: 12; color: Brand.stageSurface }
                    NRScanline { anchors.fill: parent; onDarkSurface: Brand.dark }
                    NRPhaseCarousel { anchors.centerIn: parent; font: NRType.headline; tint: Brand.stageAccent }
                }
                Item {
                    Layout.fillWidth: true
                    implicitHeight: 50
                    clip: true
                    Rectangle { anchors.fill: parent; radius: 12; color: Brand.ink }
                    NRDevelopingFlow { anchors.fill: parent }
                }
                RowLayout {
                    spacing: 20
                    NRBubbleDissolve { systemImage: "photo.stack"; size: 36 }
                    NRCountUpText { value: 1280; font: NRType.title2 }
                }
            }

            Panel {
                Layout.columnSpan: 2
                heading: "操作栏 Action bar"
                icon: "square.and.arrow.up"
                NRGlassActionBar {
                    Layout.fillWidth: true
                    NRGlassActionButton { icon.name: "square.and.arrow.down"; title: "保存" }
                    NRGlassActionButton { icon.name: "square.and.arrow.up"; title: "分享" }
                    NRGlassActionButton { icon.name: "wand.and.stars"; title: "再次编辑"; tone: "accent" }
                    NRGlassActionButton { icon.name: "doc.on.doc"; title: "复制"; enabled: false }
                    NRGlassActionButton { icon.name: "trash"; title: "删除"; tone: "danger" }
                }
            }

            Panel {
                heading: "提示 Toasts"
                icon: "bell"
                RowLayout {
                    spacing: 8
                    NRChip { title: "普通提示"; onClicked: ToastCenter.show("已保存到相册") }
                    NRChip { title: "错误提示"; onClicked: ToastCenter.show("网络连接失败，请稍后重试", true) }
                    NRChip {
                        title: "扣费通知"
                        onClicked: ChargeNoticeCenter.show("Charged", "消耗 20 积分", "Sorvex引擎 · 2K", false, 2.2)
                    }
                }
            }

            Panel {
                objectName: "voicePanel"
                heading: "语音 Voice"
                icon: "mic"
                NRVoiceFlow { id: galleryFlow }
                RowLayout {
                    spacing: 10
                    NRVoiceToggleButton { voiceMode: false }
                    NRVoiceToggleButton { voiceMode: true; available: false }
                    NRVoiceRecordButton { flow: galleryFlow }
                    NRVoiceRecordButton { flow: galleryFlow; available: false }
                    NRSpeakButton { messageID: "g1"; replyText: "朗读这条回复" }
                    NRSpeakButton { messageID: "g2"; replyText: "还在生成"; streaming: true }
                }
                NRVoiceHoldBar { Layout.fillWidth: true; flow: galleryFlow }
                NRVoiceBubble {
                    Layout.alignment: Qt.AlignRight
                    fileName: "3F2504E0-4F89-11D3-9A0C-0305E82C3301.m4a"
                    duration: 12.49
                    transcript: "帮我画一张咖啡店海报"
                }
                NRVoiceConfirmCard {
                    Layout.fillWidth: true
                    result: ({ fileName: "A.m4a", duration: 2.5, transcript: "一只橘猫在窗台上晒太阳" })
                    textActionTitle: "填入咒语"
                }
                NRVoiceConfirmCard {
                    Layout.fillWidth: true
                    result: ({ fileName: "B.m4a", duration: 0.8, transcript: "  " })
                    allowVoiceSend: false
                    textActionTitle: "填入咒语"
                }
                Item {
                    Layout.fillWidth: true
                    implicitHeight: 200
                    NRVoiceRecordingOverlay { anchors.fill: parent; flow: galleryFlow }
                }
            }

            Panel {
                Layout.columnSpan: 3
                heading: "图标 Icons"
                icon: "sparkles"
                Flow {
                    Layout.fillWidth: true
                    spacing: 10
                    Repeater {
                        model: NRDesign.iconNames()
                        NRIcon { required property string modelData; name: modelData; size: 20 }
                    }
                }
            }
        }
    }

    ToastHost {}
    NRChargeNoticeHost {}

    Component.onCompleted: {
        ChargeNoticeCenter.balance = 1180
        if (Qt.application.arguments.indexOf("-galleryOverlays") >= 0) {
            ToastCenter.show("网络连接失败，请稍后重试", true, 600)
            ChargeNoticeCenter.show("Charged", "消耗 20 积分", "Sorvex引擎 · 2K", false, 600)
        }
    }
}
