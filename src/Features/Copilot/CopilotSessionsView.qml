import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// The assistant's conversation list: a column beside the chat (`embedded`)
// or the content of CopilotSessionsSheet. The logic is the controller's.
Item {
    id: root
    property bool embedded: false
    property CopilotStore store: App.copilotStore
    property AppState appState: App.appState
    /// The sheet closes after a conversation was opened or started.
    signal closeRequested()

    readonly property alias controller: controller

    CopilotSessionsController {
        id: controller
        store: root.store
        appState: root.appState
        embedded: root.embedded
        onCloseRequested: root.closeRequested()
    }

    component SectionTitle: Text {
        Layout.fillWidth: true
        Layout.topMargin: 14
        leftPadding: 14
        textFormat: Text.PlainText
        font.pixelSize: NRType.bodySize
        font.weight: Font.DemiBold
        color: Brand.secondary
    }

    // The title and preview of a row.
    component TitleBlock: ColumnLayout {
        property string title
        property string preview
        spacing: 3
        Text {
            Layout.fillWidth: true
            text: parent.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: NRType.callout.pixelSize
            font.weight: Font.Medium
            color: Brand.primary
        }
        Text {
            Layout.fillWidth: true
            visible: parent.preview !== ""
            text: parent.preview
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: NRType.footnote
            color: Brand.secondary
        }
    }

    component TimeText: Text {
        textFormat: Text.PlainText
        font.pixelSize: NRType.caption2Size
        color: Brand.secondary
    }

    component ConversationRow: ItemDelegate {
        id: row
        // Set where the row is made: inline components do not see this file's ids.
        property CopilotSessionsController ctl
        property bool embedded
        property string currentId
        required property string sessionId
        required property string title
        required property string lastMessage
        required property string timeText
        required property bool archived
        readonly property bool current: row.currentId === row.sessionId
        Layout.fillWidth: true
        padding: 0
        topPadding: 4
        bottomPadding: 4
        Accessible.name: row.title
        background: Rectangle {
            radius: 8
            color: row.embedded && row.current ? Brand.withOpacity(Brand.lime, 0.12)
                 : row.hovered ? Brand.withOpacity(Brand.primary, 0.05) : "transparent"
        }
        contentItem: RowLayout {
            spacing: 12
            TitleBlock {
                Layout.fillWidth: true
                Layout.leftMargin: 14
                title: row.title
                preview: row.lastMessage
            }
            ColumnLayout {
                Layout.rightMargin: 6
                spacing: 3
                TimeText { Layout.alignment: Qt.AlignRight; text: row.timeText }
                NRIcon {
                    Layout.alignment: Qt.AlignRight
                    visible: !row.embedded && row.current
                    name: "checkmark.circle.fill"
                    size: NRType.smallIconSize
                    color: Brand.lime
                }
            }
            // What the swipe actions offer on touch, at hand on the row.
            NRIcon {
                name: row.archived ? "tray.and.arrow.up" : "archivebox"
                size: 14
                color: Brand.pending
                visible: row.hovered
                Accessible.role: Accessible.Button
                Accessible.name: row.archived ? "恢复" : "归档"
                TapHandler { onTapped: row.ctl.toggleArchived(row.sessionId, row.archived) }
            }
            NRIcon {
                Layout.rightMargin: 10
                name: "trash"
                size: 14
                color: Brand.danger
                visible: row.hovered
                Accessible.role: Accessible.Button
                Accessible.name: "删除"
                TapHandler { onTapped: row.ctl.askDelete(row.sessionId, row.title) }
            }
        }
        onClicked: row.ctl.openConversation(row.sessionId)
        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: menu.popup()
        }
        NRMenu {
            id: menu
            NRMenuItem {
                text: row.archived ? "恢复" : "归档"
                icon.name: row.archived ? "tray.and.arrow.up" : "archivebox"
                onTriggered: row.ctl.toggleArchived(row.sessionId, row.archived)
            }
            NRMenuItem {
                text: "删除"
                icon.name: "trash"
                destructive: true
                onTriggered: row.ctl.askDelete(row.sessionId, row.title)
            }
        }
    }

    component HistoryRow: ItemDelegate {
        id: history
        property CopilotSessionsController ctl
        required property string sessionId
        required property string title
        required property string lastMessage
        required property string timeText
        Layout.fillWidth: true
        padding: 0
        topPadding: 4
        bottomPadding: 4
        Accessible.name: history.title
        background: Rectangle {
            radius: 8
            color: history.hovered ? Brand.withOpacity(Brand.primary, 0.05) : "transparent"
        }
        contentItem: RowLayout {
            spacing: 12
            NRIcon { Layout.leftMargin: 14; name: "lock.doc"; size: 16; color: Brand.secondary }
            TitleBlock { Layout.fillWidth: true; title: history.title; preview: history.lastMessage }
            TimeText { Layout.rightMargin: 10; text: history.timeText }
        }
        onClicked: history.ctl.openHistory(history.sessionId)
    }

    Flickable {
        id: flick
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: column.implicitHeight + 16
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: flick.width
            spacing: 2

            ItemDelegate {
                Layout.fillWidth: true
                Layout.topMargin: 8
                Accessible.name: "新建对话"
                background: Rectangle {
                    radius: 8
                    color: parent.hovered ? Brand.withOpacity(Brand.primary, 0.05) : "transparent"
                }
                contentItem: RowLayout {
                    spacing: 8
                    NRIcon { Layout.leftMargin: 6; name: "plus"; size: 16; color: Brand.lime }
                    Text {
                        Layout.fillWidth: true
                        text: "新建对话"
                        textFormat: Text.PlainText
                        font.pixelSize: NRType.callout.pixelSize
                        font.weight: Font.DemiBold
                        color: Brand.lime
                    }
                }
                onClicked: controller.startNewConversation()
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 14
                Layout.rightMargin: 14
                visible: controller.showsLocalHint
                spacing: 8
                NRIcon { name: "iphone.and.arrow.forward.inward"; size: 14; color: Brand.secondary }
                Text {
                    Layout.fillWidth: true
                    text: "本地会话 · 登录后保留为只读历史"
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: NRType.footnote
                    color: Brand.secondary
                }
            }

            // Guest history, read-only.
            SectionTitle {
                visible: root.store !== null && root.store.localArchives.count > 0
                text: "本地历史（未同步）"
            }
            Repeater {
                model: root.store !== null ? root.store.localArchives : null
                delegate: HistoryRow { ctl: controller }
            }
            Text {
                Layout.fillWidth: true
                leftPadding: 14
                rightPadding: 14
                visible: root.store !== null && root.store.localArchives.count > 0
                text: "游客时期的本地会话，只读存档；新对话将保存到云端。"
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: NRType.footnote
                color: Brand.secondary
            }

            SectionTitle { text: "进行中" }
            Text {
                Layout.fillWidth: true
                leftPadding: 14
                rightPadding: 14
                visible: controller.activeSessions.count === 0
                text: "还没有会话，先跟阿澜聊一句吧"
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: NRType.footnote
                color: Brand.secondary
            }
            Repeater {
                model: controller.activeSessions
                delegate: ConversationRow {
                    ctl: controller
                    embedded: root.embedded
                    currentId: root.store !== null ? root.store.currentSessionId : ""
                }
            }

            SectionTitle {
                visible: controller.archivedSessions.count > 0
                text: "已归档"
            }
            Repeater {
                model: controller.archivedSessions
                delegate: ConversationRow {
                    ctl: controller
                    embedded: root.embedded
                    currentId: root.store !== null ? root.store.currentSessionId : ""
                }
            }
        }
    }

    // Opened and closed by the controller's question; a binding on `visible`
    // would be broken by the dialog closing itself.
    Connections {
        target: controller
        function onConfirmDeleteChanged() {
            if (controller.confirmingDelete)
                deleteConfirm.open()
            else
                deleteConfirm.close()
        }
    }

    NRConfirmDialog {
        id: deleteConfirm
        title: controller.deleteQuestion
        message: controller.deleteMessage
        confirmTitle: "删除"
        onConfirmed: controller.confirmDelete()
        // The confirming button closes the dialog before it confirms.
        onClosed: Qt.callLater(controller.cancelDelete)
    }
}
