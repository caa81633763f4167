import QtQuick
import Sorvex

// Opens the detail sheet of the job tapped on the film strip.
Item {
    id: root
    required property CreatePageController page
    required property var appState
    required property var draft
    required property var genStore

    Loader {
        id: loader
        source: PageRoutes.url(PageRoutes.ImageDetail)
        onLoaded: {
            item.appState = Qt.binding(() => root.appState)
            item.draft = Qt.binding(() => root.draft)
            item.store = Qt.binding(() => root.genStore)
            item.gen = Qt.binding(() => root.page.selection.detailGen)
        }
    }
    Connections {
        target: loader.item
        ignoreUnknownSignals: true
        function onDismissed() { root.page.selection.closeDetail() }
    }
}
