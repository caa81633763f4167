import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// The price list: the balance, the plans, the enterprise offer and the rates
// of images, videos and dramas. Nothing here buys anything: payment happens
// on the web site.
Item {
    id: page
    // Given by its opener: the recharge sheet also loads this page where no
    // application object exists.
    property AppState appState: null
    readonly property alias controller: recharge

    RechargeController { id: recharge; appState: page.appState }
    Component.onCompleted: recharge.show()
    // The refresh command asks the service again while the page is on screen.
    SectionRefresh { reloader: recharge; active: page.visible }

    AuroraBackground { anchors.fill: parent; spotlight: false }

    NRPageHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        title: "充值积分"
        stack: page.StackView.view
    }

    ScrollView {
        id: scroller
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentWidth: availableWidth
        clip: true

        NRContentWidth {
            width: scroller.availableWidth
            maxWidth: 640
            ColumnLayout {
                x: 16
                width: parent.width - 32
                spacing: 20

                Item { implicitHeight: 0 }

                // Balance header.
                Item {
                    Layout.fillWidth: true
                    implicitHeight: balanceRow.implicitHeight + 32
                    NRGlassCard { anchors.fill: parent; radius: 20 }
                    RowLayout {
                        id: balanceRow
                        anchors.fill: parent
                        anchors.margins: 16
                        spacing: 12
                        Rectangle {
                            implicitWidth: 32
                            implicitHeight: 32
                            radius: 16
                            color: Brand.lime
                            NRIcon { anchors.centerIn: parent; name: "bolt.fill"; size: 14; color: Brand.acidInk }
                        }
                        ColumnLayout {
                            spacing: 2
                            MonoText { text: "当前余额"; color: Brand.secondary }
                            Row {
                                spacing: 6
                                NRCountUpText {
                                    id: balanceFigure
                                    value: recharge.balance
                                    font.pixelSize: 22
                                    font.weight: Font.DemiBold
                                    color: Brand.lime
                                }
                                Text {
                                    anchors.baseline: balanceFigure.baseline
                                    text: "积分"
                                    font: NRType.footnote
                                    color: Brand.secondary
                                }
                            }
                        }
                        Item { Layout.fillWidth: true }
                        MonoText { text: "1 元 = 10 积分"; color: Brand.secondary }
                    }
                }

                // Plans.
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    NRSectionHeader { Layout.fillWidth: true; title: "积分套餐"; icon: "creditcard"; hint: "与网页版定价页同价" }
                    Text {
                        visible: recharge.plans.length === 0
                        Layout.fillWidth: true
                        topPadding: 20
                        bottomPadding: 20
                        horizontalAlignment: Text.AlignHCenter
                        text: "套餐加载中…"
                        font: NRType.footnote
                        color: Brand.secondary
                    }
                    Repeater {
                        model: recharge.plans
                        delegate: Item {
                            id: planCard
                            required property var modelData
                            Layout.fillWidth: true
                            implicitHeight: planRow.implicitHeight + 32
                            Accessible.role: Accessible.StaticText
                            Accessible.name: modelData.name + " " + modelData.total + " 积分 " + modelData.price
                            NRGlassCard { anchors.fill: parent; radius: 20 }
                            RowLayout {
                                id: planRow
                                anchors.fill: parent
                                anchors.margins: 16
                                spacing: 8
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 4
                                    Row {
                                        spacing: 8
                                        Text {
                                            id: planName
                                            text: planCard.modelData.name
                                            textFormat: Text.PlainText
                                            font: NRType.headline
                                            color: Brand.primary
                                        }
                                        Text {
                                            visible: text !== ""
                                            anchors.baseline: planName.baseline
                                            text: planCard.modelData.tagline
                                            textFormat: Text.PlainText
                                            font.pixelSize: NRType.captionSize
                                            color: Brand.secondary
                                        }
                                    }
                                    Row {
                                        spacing: 4
                                        Text {
                                            id: totalText
                                            text: planCard.modelData.total
                                            font.pixelSize: 20
                                            font.weight: Font.Bold
                                            color: Brand.lime
                                        }
                                        Text {
                                            anchors.baseline: totalText.baseline
                                            text: "积分"
                                            font.pixelSize: NRType.captionSize
                                            color: Brand.secondary
                                        }
                                        Rectangle {
                                            visible: planCard.modelData.bonusBadge !== ""
                                            anchors.verticalCenter: totalText.verticalCenter
                                            implicitWidth: bonusText.implicitWidth + 12
                                            implicitHeight: bonusText.implicitHeight + 4
                                            radius: height / 2
                                            color: Brand.withOpacity(Brand.lime, 0.14)
                                            Text {
                                                id: bonusText
                                                anchors.centerIn: parent
                                                text: planCard.modelData.bonusBadge
                                                font.pixelSize: NRType.captionSize
                                                font.weight: Font.Bold
                                                color: Brand.lime
                                            }
                                        }
                                    }
                                    Repeater {
                                        model: planCard.modelData.perks
                                        delegate: Row {
                                            required property string modelData
                                            spacing: 4
                                            NRIcon { anchors.verticalCenter: parent.verticalCenter; name: "checkmark"; size: 10; color: Brand.lime }
                                            Text {
                                                text: parent.modelData
                                                textFormat: Text.PlainText
                                                font.pixelSize: NRType.captionSize
                                                color: Brand.secondary
                                            }
                                        }
                                    }
                                }
                                Item { Layout.fillWidth: true; implicitWidth: 8 }
                                Text {
                                    text: planCard.modelData.price
                                    font.pixelSize: NRType.title3.pixelSize
                                    font.weight: Font.Black
                                    color: Brand.primary
                                }
                            }
                        }
                    }
                    // Enterprise card: fixed content, no action.
                    Item {
                        visible: recharge.plans.length > 0
                        Layout.fillWidth: true
                        implicitHeight: enterpriseRow.implicitHeight + 32
                        NRGlassCard { anchors.fill: parent; radius: 20 }
                        RowLayout {
                            id: enterpriseRow
                            anchors.fill: parent
                            anchors.margins: 16
                            spacing: 12
                            Rectangle {
                                implicitWidth: 40
                                implicitHeight: 40
                                radius: 12
                                color: Brand.withOpacity(Brand.lime, 0.12)
                                NRIcon { anchors.centerIn: parent; name: "building.2.fill"; size: 18; color: Brand.lime }
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 4
                                Text { text: "企业版 · 定制"; font: NRType.headline; color: Brand.primary }
                                Text { Layout.fillWidth: true; elide: Text.ElideRight; text: "企业共享积分池 · 品牌出图 · 专属试用通道"; font.pixelSize: NRType.captionSize; color: Brand.secondary }
                                Text { text: "按需定制 · 网页版联系商务"; font.pixelSize: NRType.caption2Size - 1; color: Brand.secondary }
                            }
                            Rectangle {
                                implicitWidth: customText.implicitWidth + 14
                                implicitHeight: customText.implicitHeight + 6
                                radius: height / 2
                                color: Brand.withOpacity(Brand.lime, 0.15)
                                MonoText { id: customText; anchors.centerIn: parent; text: "定制"; color: Brand.lime }
                            }
                        }
                    }
                }

                // Image rates.
                ColumnLayout {
                    visible: recharge.imageRows.length > 0
                    Layout.fillWidth: true
                    spacing: 12
                    NRSectionHeader { Layout.fillWidth: true; title: "图片计费"; icon: "photo"; hint: "按 模型 × 尺寸 × 张数" }
                    RateCard {
                        Repeater {
                            model: recharge.imageRows
                            delegate: RateRow {
                                required property var modelData
                                width: parent.width
                                label: modelData.label
                                value: modelData.value
                                divider: modelData.divider
                            }
                        }
                        Rectangle { x: 16; width: parent.width - 16; height: 0.5; color: Brand.withOpacity(Brand.hairline, 0.4) }
                        RateRow { width: parent.width; label: "图生图（带参考图）"; value: recharge.image2imageText }
                    }
                }

                // Video rates.
                ColumnLayout {
                    visible: recharge.videoRows.length > 0
                    Layout.fillWidth: true
                    spacing: 12
                    NRSectionHeader { Layout.fillWidth: true; title: "视频计费"; icon: "film"; hint: "按 模型 × 清晰度 × 时长" }
                    RateCard {
                        Repeater {
                            model: recharge.videoRows
                            delegate: RateRow {
                                required property var modelData
                                width: parent.width
                                label: modelData.label
                                hint: modelData.hint
                                value: modelData.value
                                divider: modelData.divider
                            }
                        }
                    }
                }

                // Drama rates.
                ColumnLayout {
                    visible: recharge.dramaRows.length > 0
                    Layout.fillWidth: true
                    spacing: 12
                    NRSectionHeader { Layout.fillWidth: true; title: "漫剧计费"; icon: "film.stack"; hint: "创作页「漫剧」tab 原生可拍" }
                    RateCard {
                        Repeater {
                            model: recharge.dramaRows
                            delegate: RateRow {
                                required property var modelData
                                required property int index
                                width: parent.width
                                label: modelData.label
                                value: modelData.value
                                divider: index < 2
                            }
                        }
                    }
                }

                // Footer.
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 12
                    Layout.bottomMargin: 12
                    spacing: 8
                    Text {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: recharge.footerText
                        textFormat: Text.PlainText
                        font: NRType.footnote
                        color: Brand.secondary
                    }
                    Text {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: "价格以结算时网页版显示为准"
                        font.pixelSize: NRType.captionSize
                        color: Brand.withOpacity(Brand.primary, 0.35)
                    }
                }
            }
        }
    }

    component MonoText: Text {
        font.family: NRType.monoLabel.family
        font.pixelSize: NRType.monoLabel.pixelSize
        font.weight: NRType.monoLabel.weight
        font.letterSpacing: NRType.monoTracking
    }
    component RateCard: Item {
        default property alias rows: rateColumn.data
        Layout.fillWidth: true
        implicitHeight: rateColumn.implicitHeight
        NRGlassCard { anchors.fill: parent; radius: 20 }
        Column { id: rateColumn; width: parent.width }
    }
}
