import QtQuick
import Sorvex

// The stage of the current job, its action bar once the job has ended, and
// the film strip of every job.
Item {
    id: root
    required property VideoPageController page
    property var store: null
    property var appState: null
    readonly property size stage: page.selection.stageSize(width, height)
    readonly property alias stageView: stageView

    Column {
        anchors.fill: parent
        Item {
            width: parent.width
            height: parent.height - strip.height
            Column {
                anchors.centerIn: parent
                spacing: 8
                VideoStageView {
                    id: stageView
                    objectName: "videoStage"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: root.stage.width
                    height: root.stage.height
                    task: root.page.selection.currentTask
                    radius: 16
                }
                StageActionBar {
                    objectName: "videoActionBar"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.max(root.stage.width, 280)
                    visible: root.page.selection.showActionBar
                    task: root.page.selection.currentTask
                    store: root.store
                    appState: root.appState
                }
            }
        }
        FilmStrip {
            id: strip
            objectName: "videoFilmStrip"
            width: parent.width
            model: root.store
            keyRole: "taskId"
            selection: root.page.selection.currentTask ? root.page.selection.currentTask.id : ""
            accessibleNameFor: entry => entry.prompt
            onTapped: (index, key) => root.page.selection.tileTapped(key)
            tile: VideoFrameTile {}
        }
    }
}
