import QtQuick
import Sorvex

// The sheet of one video job ("作品详情" with its close button over
// `VideoDetailView`). It opens while `task` holds a job and tells the
// presenter through `dismissed` that it has closed, by whatever means.
NRSheet {
    id: root
    property var task: null
    property var appState: null
    property var store: null
    property var draft: null

    title: "作品详情"
    closeButton: true
    minimumWidth: 560
    minimumHeight: 480
    idealWidth: 680
    idealHeight: 720
    // Every presentation starts from scratch: save, edit and publish states included.
    freshEachOpen: true

    onTaskChanged: task ? open() : close()
    Component.onCompleted: if (task) open()

    VideoDetailView {
        task: root.task
        appState: root.appState
        store: root.store
        draft: root.draft
        onDismissRequested: root.close()
    }
}
