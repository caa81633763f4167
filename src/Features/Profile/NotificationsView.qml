import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// The notification centre: messages page after page ("加载更多", or why the
// next page failed with "重试"), the unread
// figure with "全部已读", and a tap that marks one message read. Logic and
// texts live in NotificationsController.
Item {
    id: page
    property AppState appState: App.appState
    property int pageSize: 20
    readonly property alias controller: centre
    readonly property StackView stack: StackView.view

    NotificationsController { id: centre; appState: page.appState; pageSize: page.pageSize }
    Component.onCompleted: centre.appear()
    SectionRefresh { reloader: centre; active: page.visible }

    AuroraBackground { anchors.fill: parent; spotlight: false }

    NRPageHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        title: "消息中心"
        stack: page.stack
    }

    ListView {
        id: list
        objectName: "notificationsList"
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(640, page.width - 32)
        topMargin: 16
        bottomMargin: 16
        spacing: 12
        clip: true
        model: centre.items
        // No current item: the view would scroll the action bar away to show it.
        currentIndex: -1
        ScrollBar.vertical: ScrollBar { }

        header: Item {
            width: list.width
            height: centre.items.count > 0 ? bar.implicitHeight + 12 : 0
            RowLayout {
                id: bar
                objectName: "notificationsActionBar"
                visible: centre.items.count > 0
                width: parent.width
                spacing: 12
                Text {
                    objectName: "notificationsStatus"
                    text: centre.statusText
                    font.family: NRType.monoLabel.family
                    font.pixelSize: NRType.monoLabel.pixelSize
                    font.weight: NRType.monoLabel.weight
                    font.letterSpacing: NRType.monoTracking
                    color: Brand.secondary
                }
                Item { Layout.fillWidth: true }
                NRPressableButton {
                    objectName: "notificationsMarkAll"
                    visible: centre.showsMarkAll
                    implicitWidth: markAllLabel.implicitWidth + 24
                    implicitHeight: markAllLabel.implicitHeight + 14
                    Accessible.role: Accessible.Button
                    Accessible.name: markAllLabel.text
                    onClicked: centre.markAllRead()
                    background: Rectangle { radius: height / 2; color: Brand.lime }
                    contentItem: Text {
                        id: markAllLabel
                        text: "全部已读"
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        font.pixelSize: NRType.captionSize
                        font.weight: Font.Bold
                        color: Brand.acidInk
                    }
                }
            }
        }

        delegate: NRPressableButton {
            id: row
            required property int index
            required property string typeBadge
            required property string title
            required property string content
            required property string timeText
            required property bool isRead
            width: list.width
            implicitHeight: rowLayout.implicitHeight + 32
            opacity: isRead ? 0.75 : 1
            Accessible.role: Accessible.Button
            Accessible.name: title
            Accessible.description: isRead ? "已读" : "未读"
            onClicked: centre.markRead(index)
            background: NRListCard { radius: 20 }
            contentItem: Item {
                RowLayout {
                    id: rowLayout
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 12
                    Rectangle {
                        Layout.alignment: Qt.AlignTop
                        Layout.topMargin: 6
                        width: 8; height: 8; radius: 4
                        color: row.isRead ? "transparent" : Brand.lime
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        spacing: 4
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 8
                            Rectangle {
                                implicitWidth: badge.implicitWidth + 12
                                implicitHeight: badge.implicitHeight + 4
                                radius: height / 2
                                color: Brand.withOpacity(Brand.lime, 0.14)
                                Text {
                                    id: badge
                                    anchors.centerIn: parent
                                    text: row.typeBadge
                                    textFormat: Text.PlainText
                                    font.pixelSize: NRType.caption2Size
                                    font.weight: Font.Bold
                                    color: Brand.lime
                                }
                            }
                            Text {
                                Layout.fillWidth: true
                                text: row.title
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font.pixelSize: NRType.callout.pixelSize
                                font.weight: row.isRead ? Font.Normal : Font.DemiBold
                                color: row.isRead ? Brand.secondary : Brand.primary
                            }
                        }
                        Text {
                            Layout.fillWidth: true
                            text: row.content
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            maximumLineCount: 3
                            elide: Text.ElideRight
                            font: NRType.footnote
                            color: Brand.secondary
                        }
                        Text {
                            visible: row.timeText !== ""
                            text: row.timeText
                            textFormat: Text.PlainText
                            font.pixelSize: NRType.caption2Size
                            color: Brand.withOpacity(Brand.primary, 0.35)
                        }
                    }
                }
            }
        }

        footer: Item {
            width: list.width
            height: centre.moreError !== "" ? moreFailed.implicitHeight
                  : centre.items.count > 0 && centre.hasMore ? moreButton.implicitHeight + 12 : 0
            NRPageFooter {
                id: moreFailed
                width: parent.width
                bottomPadding: 0
                failure: centre.moreError
                onRetry: centre.loadNextPage()
            }
            NRPressableButton {
                id: moreButton
                objectName: "notificationsLoadMore"
                visible: centre.items.count > 0 && centre.hasMore && centre.moreError === ""
                y: 12
                width: parent.width
                implicitHeight: 36
                enabled: !centre.isLoading
                Accessible.role: Accessible.Button
                Accessible.name: "加载更多"
                onClicked: centre.loadNextPage()
                background: null
                contentItem: Item {
                    BusyIndicator {
                        anchors.centerIn: parent
                        visible: centre.isLoading
                        running: visible
                        width: 18; height: 18
                    }
                    Text {
                        anchors.centerIn: parent
                        visible: !centre.isLoading
                        text: "加载更多"
                        font.pixelSize: NRType.footnote.pixelSize
                        font.weight: Font.Medium
                        color: Brand.lime
                    }
                }
            }
        }
    }

    BusyIndicator {
        visible: centre.content === NotificationsController.Loading
        running: visible
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: header.bottom
        anchors.topMargin: 80
    }
    NRFailureText {
        id: failure
        objectName: "notificationsError"
        visible: centre.content === NotificationsController.Error
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.margins: 16
        anchors.topMargin: 80
        text: centre.error
    }
    NRRetryButton {
        objectName: "notificationsRetry"
        visible: failure.visible
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: failure.bottom
        anchors.topMargin: 12
        onClicked: centre.loadNextPage()
    }
    NREmptyState {
        visible: centre.content === NotificationsController.Empty
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.topMargin: 16
        icon: "bell"
        text: "暂无消息"
        hint: "成像完成、积分变动与平台公告会在这里出现"
    }
}
