import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// The account overview: the daily check-in card, six figures of the account
// and the referral results.
Item {
    id: page
    property AppState appState: App.appState
    readonly property alias controller: overview

    OverviewController {
        id: overview
        appState: page.appState
        genStore: App.genStore
        videoStore: App.videoStore
    }
    Component.onCompleted: overview.start()
    SectionRefresh { reloader: overview; active: page.visible }

    AuroraBackground { anchors.fill: parent; spotlight: false }

    NRPageHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        title: "概览"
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

        ColumnLayout {
            x: 16
            width: scroller.availableWidth - 32
            spacing: 20

            Item { implicitHeight: 0 }

            // Check-in card.
            Item {
                Layout.fillWidth: true
                implicitHeight: checkinRow.implicitHeight + 32
                NRGlassCard { anchors.fill: parent; radius: 20 }
                RowLayout {
                    id: checkinRow
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 12
                    Rectangle {
                        implicitWidth: 40
                        implicitHeight: 40
                        radius: 12
                        color: Brand.withOpacity(Brand.lime, 0.12)
                        NRIcon { anchors.centerIn: parent; name: "calendar.badge.checkmark"; size: NRType.iconSize + 4; color: Brand.lime }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 3
                        Text {
                            text: "每日签到"
                            font: NRType.headline
                            color: Brand.primary
                        }
                        Text {
                            objectName: "checkinSummary"
                            Layout.fillWidth: true
                            text: overview.summaryLine
                            elide: Text.ElideRight
                            font.pixelSize: NRType.captionSize
                            color: Brand.secondary
                        }
                        Text {
                            visible: text !== ""
                            Layout.fillWidth: true
                            text: overview.milestoneLine
                            elide: Text.ElideRight
                            font.pixelSize: NRType.caption2Size
                            color: Brand.secondary
                        }
                    }
                    Item { implicitWidth: 8 }
                    NRPressableButton {
                        id: checkinButton
                        objectName: "checkinButton"
                        enabled: overview.buttonEnabled
                        implicitWidth: checkinLabel.implicitWidth + 28
                        implicitHeight: checkinLabel.implicitHeight + 16
                        Accessible.role: Accessible.Button
                        Accessible.name: overview.buttonText
                        onClicked: overview.checkIn()
                        background: Rectangle {
                            radius: height / 2
                            color: overview.todayChecked ? Brand.withOpacity(Brand.primary, 0.08) : Brand.lime
                        }
                        contentItem: Item {
                            Row {
                                id: checkinLabel
                                anchors.centerIn: parent
                                spacing: 4
                                BusyIndicator {
                                    visible: overview.checking
                                    running: visible
                                    width: 14
                                    height: 14
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                                Text {
                                    text: overview.buttonText
                                    font.pixelSize: NRType.captionSize
                                    font.weight: Font.Bold
                                    color: overview.todayChecked ? Brand.secondary : Brand.acidInk
                                }
                            }
                        }
                    }
                }
            }

            GridLayout {
                Layout.fillWidth: true
                columns: 2
                columnSpacing: 12
                rowSpacing: 12
                OverviewStatCard { Layout.fillWidth: true; Layout.preferredWidth: 100; title: "积分余额"; icon: "leaf.fill"; tint: Brand.lime; value: overview.balance }
                OverviewStatCard { Layout.fillWidth: true; Layout.preferredWidth: 100; title: "冻结中"; icon: "snowflake"; tint: "#32ade6"; value: overview.frozen }
                OverviewStatCard { Layout.fillWidth: true; Layout.preferredWidth: 100; title: "累计获得"; icon: "arrow.down.circle.fill"; tint: Brand.lime; value: overview.totalEarned }
                OverviewStatCard { Layout.fillWidth: true; Layout.preferredWidth: 100; title: "累计消耗"; icon: "flame.fill"; tint: "#ff9500"; value: overview.totalSpent }
                OverviewStatCard { Layout.fillWidth: true; Layout.preferredWidth: 100; title: "图片作品"; icon: "photo.stack"; tint: "#00c7be"; value: overview.imageCount }
                OverviewStatCard { Layout.fillWidth: true; Layout.preferredWidth: 100; title: "视频作品"; icon: "film.stack"; tint: "#af52de"; value: overview.videoCount }
            }

            Item {
                visible: overview.referralShown
                Layout.fillWidth: true
                implicitHeight: referralColumn.implicitHeight + 32
                NRGlassCard { anchors.fill: parent; radius: 20 }
                ColumnLayout {
                    id: referralColumn
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 8
                    RowLayout {
                        spacing: 8
                        NRIcon { name: "gift.fill"; size: 16; color: Brand.lime }
                        Text { text: "邀请战绩"; font: NRType.headline; color: Brand.primary }
                    }
                    Text {
                        text: overview.referralLine
                        font: NRType.callout
                        color: Brand.secondary
                    }
                }
            }

            Item { implicitHeight: 0 }
        }
    }
}
