import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// Under the stage of a job that has ended: save the video to a file, share
// its address, delete the job.
Item {
    id: root
    property var task: null
    property var store: null
    property var appState: null
    readonly property alias actions: actions
    implicitHeight: row.implicitHeight

    VideoJobActions {
        id: actions
        task: root.task
        store: root.store
        appState: root.appState
    }

    component ActionFace: NRPressableButton {
        id: face
        property string title
        property string glyph
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        Accessible.name: title
        implicitHeight: faceColumn.implicitHeight + 24
        background: NRGlassCard { radius: 16 }
        contentItem: Item {
            Column {
                id: faceColumn
                anchors.centerIn: parent
                spacing: 6
                NRIcon { anchors.horizontalCenter: parent.horizontalCenter; name: face.glyph; size: 20; color: Brand.primary }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: face.title
                    font: NRType.withWeight(NRType.footnote, Font.Medium)
                    color: Brand.primary
                }
            }
        }
    }

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 12
        ActionFace {
            objectName: "videoSaveButton"
            visible: actions.canExport
            enabled: actions.saveEnabled
            opacity: enabled ? 1 : 0.5
            title: actions.saveTitle
            glyph: "square.and.arrow.down"
            onClicked: actions.startSave()
        }
        ShareMenuButton {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            visible: actions.canExport
            url: actions.videoUrl
            kind: MediaShare.Video
            onSaveRequested: actions.startSave()
        }
        ActionFace {
            objectName: "videoDeleteButton"
            title: "删除"
            glyph: "trash"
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
