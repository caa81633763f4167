import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// The video page of the create hub: the stage of the current video job with
// its action bar and the film strip of every job, the prompt console beside
// it (below it when narrow), the parameter panels, the detail and polish
// sheets, the credits alert, and drop, paste and Ctrl+Return.
Item {
    id: root
    property var appState: App.appState
    property var draft: App.videoDraft
    property var store: App.videoStore
    readonly property bool wide: page.isWide(width)
    readonly property bool shown: visible && enabled
    /// The page's controller, for tests and drivers.
    readonly property alias page: page

    VideoPageController {
        id: page
        objectName: "videoPage"
        appState: root.appState
        draft: root.draft
        store: root.store
        onPromptFocusReleased: console_.releaseFocus()
    }
    Component.onCompleted: page.startPage()

    Row {
        anchors.fill: parent
        visible: root.wide
        Item {
            id: wideStageSlot
            width: parent.width - 0.5 - consoleColumn.width
            height: parent.height
        }
        Rectangle { width: 0.5; y: 12; height: parent.height - 24; color: Brand.hairline }
        ScrollView {
            id: consoleColumn
            width: page.consoleColumnWidth(root.width)
            height: parent.height
            contentWidth: availableWidth
            Item {
                width: consoleColumn.availableWidth
                implicitHeight: wideConsoleHolder.implicitHeight + 28
                Item {
                    id: wideConsoleHolder
                    y: 12
                    width: parent.width
                    implicitHeight: root.wide ? console_.implicitHeight + 4 : 0
                }
            }
        }
    }
    Column {
        anchors.fill: parent
        visible: !root.wide
        Item { id: narrowStageSlot; width: parent.width; height: parent.height - narrowConsoleHolder.height }
        Item { id: narrowConsoleHolder; width: parent.width; height: root.wide ? 0 : console_.implicitHeight + 4 }
    }

    VideoStageArea {
        parent: root.wide ? wideStageSlot : narrowStageSlot
        anchors.fill: parent
        page: page
        store: root.store
        appState: root.appState
    }

    VideoConsole {
        id: console_
        objectName: "videoConsole"
        parent: root.wide ? wideConsoleHolder : narrowConsoleHolder
        x: 12
        width: parent.width - 24
        page: page
        draft: root.draft
    }

    DropArea {
        id: dropArea
        anchors.fill: parent
        onEntered: drag => drag.accepted = page.frames.acceptsDrag(drag.urls, drag.formats)
        onDropped: drop => {
            let bytes = new ArrayBuffer(0)
            if (!drop.hasUrls) {
                for (const format of drop.formats) {
                    if (format.startsWith("image/")) {
                        bytes = drop.getDataAsArrayBuffer(format)
                        break
                    }
                }
            }
            if (page.handleDrop(drop.urls, bytes))
                drop.acceptProposedAction()
        }
    }
    // "松开作为首帧图" while a drag hovers over the page.
    Item {
        anchors.fill: parent
        anchors.margins: 12
        visible: dropArea.containsDrag
        Rectangle {
            anchors.fill: parent
            radius: 20
            color: Brand.withOpacity(Brand.lime, 0.08)
            border.width: 2
            border.color: Brand.lime
        }
        Row {
            anchors.centerIn: parent
            spacing: 8
            NRIcon { name: "photo.badge.plus"; size: 18; color: Brand.lime; anchors.verticalCenter: parent.verticalCenter }
            Text { text: "松开作为首帧图"; font: NRType.headline; color: Brand.lime }
        }
    }

    Shortcut {
        sequences: ["Ctrl+Return", "Ctrl+Enter"]
        enabled: root.shown
        onActivated: page.submitFlow.commandReturn()
    }
    Shortcut {
        sequences: [StandardKey.Paste]
        // The editor pastes text itself; a picture on the clipboard is taken as the first frame.
        enabled: root.shown && !console_.editing
        onActivated: page.pasteCommand()
    }

    VideoPanelSheet { objectName: "videoPanelSheet"; page: page; draft: root.draft }
    CreateCreditsAlert { objectName: "videoCreditsAlert"; feedback: page.submitFlow }
    VideoDetailSheet {
        id: detailSheet
        objectName: "videoDetailSheet"
        task: page.selection.detailTask
        appState: root.appState
        store: root.store
        draft: root.draft
        onDismissed: page.selection.closeDetail()
    }

    PromptOptimizeSheet {
        objectName: "videoPolishSheet"
        flow: page.submitFlow.optimizeFlow
        promptRule: page.submitFlow.promptRule
        onReplace: text => page.submitFlow.replaceWithPolished(text)
        onAppend: text => page.submitFlow.appendPolished(text)
        onDismissed: page.submitFlow.closePolish()
    }
}
