import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// "作品详情" of one video job: the stage with its player, the prompt, the
// job's parameters, the publish switch (finished jobs), and save, share,
// re-edit and delete in a glass bar.
Item {
    id: root
    property var task: null
    property var appState: null
    property var store: null
    property var draft: null
    signal dismissRequested()
    readonly property alias detail: detail
    readonly property alias actions: actions

    VideoDetailController {
        id: detail
        task: root.task
        appState: root.appState
        store: root.store
        draft: root.draft
        onDismissRequested: root.dismissRequested()
    }
    VideoJobActions {
        id: actions
        task: root.task
        appState: root.appState
        store: root.store
        onDeleted: root.dismissRequested()
    }

    // The rows scroll above the glass bar, never under it, as in the image
    // detail sheet: a row the sheet opens on is either whole above the bar or
    // out of view, and the rows below the view's foot fade there. While the
    // job runs the bar is away and the rows reach the foot.
    ScrollView {
        id: scroll
        objectName: "detailScroll"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: actionBar.visible ? actionBar.top : parent.bottom
        anchors.bottomMargin: 4
        clip: true
        contentWidth: availableWidth
        Item {
            width: scroll.availableWidth
            // 16 points round the rows and, above the bar, 72 more under them.
            implicitHeight: column.implicitHeight + 32 + (actionBar.visible ? 72 : 0)
            ColumnLayout {
                id: column
                objectName: "detailColumn"
                x: 16
                y: 16
                width: scroll.availableWidth - 32
                spacing: 20
                VideoStageView {
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.min(420, width / Math.max(0.1, root.task ? root.task.aspectRatio : 16 / 9))
                    task: root.task
                    radius: 16
                }
                Item {
                    Layout.fillWidth: true
                    implicitHeight: promptColumn.implicitHeight + 28
                    NRGlassCard { anchors.fill: parent; radius: 14 }
                    Column {
                        id: promptColumn
                        x: 14; y: 14
                        width: parent.width - 28
                        spacing: 8
                        Text { text: "提示词"; font: NRType.withWeight(NRType.footnote, Font.DemiBold); color: Brand.secondary }
                        TextEdit {
                            width: parent.width
                            text: root.task ? root.task.prompt : ""
                            textFormat: TextEdit.PlainText
                            readOnly: true
                            selectByMouse: true
                            wrapMode: TextEdit.Wrap
                            font: NRType.callout
                            color: Brand.primary
                        }
                    }
                }
                Item {
                    Layout.fillWidth: true
                    objectName: "detailMeta"
                    implicitHeight: metaColumn.implicitHeight + 28
                    NRGlassCard { anchors.fill: parent; radius: 14 }
                    Column {
                        id: metaColumn
                        x: 14; y: 14
                        width: parent.width - 28
                        spacing: 8
                        Repeater {
                            model: detail.rows
                            RowLayout {
                                required property var modelData
                                width: metaColumn.width
                                Text { text: parent.modelData.label; font: NRType.footnote; color: Brand.secondary }
                                Item { Layout.fillWidth: true }
                                Text {
                                    text: parent.modelData.value
                                    textFormat: Text.PlainText
                                    font: NRType.footnote
                                    color: Brand.primary
                                    horizontalAlignment: Text.AlignRight
                                    wrapMode: Text.Wrap
                                    Layout.maximumWidth: metaColumn.width * 0.7
                                }
                            }
                        }
                    }
                }
                Item {
                    Layout.fillWidth: true
                    objectName: "detailPublish"
                    visible: detail.isDone
                    implicitHeight: publishRow.implicitHeight + 28
                    NRGlassCard { anchors.fill: parent; radius: 14 }
                    RowLayout {
                        id: publishRow
                        x: 14; y: 14
                        width: parent.width - 28
                        spacing: 8
                        Column {
                            Layout.fillWidth: true
                            spacing: 2
                            Text { text: "公开到主页"; font: NRType.footnote; color: Brand.primary }
                            Text { text: "公开后出现在你的公开主页「公开视频」区"; font.pixelSize: 11; color: Brand.secondary }
                        }
                        BusyIndicator { visible: detail.publishBusy; running: visible; implicitWidth: 16; implicitHeight: 16 }
                        NRSwitch {
                            objectName: "videoPublishSwitch"
                            on: detail.published
                            enabled: !detail.publishBusy && detail.isDone
                            Accessible.name: "公开到主页"
                            onSwitched: value => detail.startTogglePublish(value)
                        }
                    }
                }
            }
        }
    }

    NRScrollFade {
        anchors.left: scroll.left
        anchors.right: scroll.right
        anchors.bottom: scroll.bottom
        flickable: scroll.contentItem
    }

    NRGlassActionBar {
        id: actionBar
        objectName: "detailActionBar"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        visible: !detail.isActive
        NRGlassActionButton {
            visible: detail.isDone && actions.canExport
            icon.name: "square.and.arrow.down"
            title: actions.saveTitle
            enabled: actions.saveEnabled
            onClicked: actions.startSave()
        }
        ShareMenuButton {
            visible: detail.isDone && actions.canExport
            url: actions.videoUrl
            kind: MediaShare.Video
            onSaveRequested: actions.startSave()
        }
        NRGlassActionButton {
            icon.name: "arrow.triangle.2.circlepath"
            title: detail.editLoading ? "载入中" : "编辑"
            enabled: !detail.editLoading
            onClicked: detail.startEditing()
        }
        NRGlassActionButton {
            icon.name: "trash"
            title: "删除"
            tone: "danger"
            onClicked: actions.showDeleteConfirm = true
        }
    }
    NRConfirmDialog {
        title: "删除这条视频任务？"
        confirmTitle: "删除"
        visible: actions.showDeleteConfirm
        onClosed: actions.showDeleteConfirm = false
        onConfirmed: actions.confirmDelete()
    }
}
