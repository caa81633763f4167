pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// The image creation page: the stage of every job with its film strip, the
// prompt console beside it (below it when narrow), the parameter panels and
// sheets, drag and drop, paste and Ctrl+Return.
Item {
    id: root
    required property var appState
    required property var draft
    required property var genStore
    required property var industryStore
    /// The shell's commands (for a pending "focus the prompt" request), if any.
    property var commands: null

    readonly property bool wide: width >= 640
    readonly property bool shown: visible && enabled

    CreatePageController {
        id: page
        appState: root.appState
        draft: root.draft
        genStore: root.genStore
        industryStore: root.industryStore
        onPromptFocusRequested: focus => consoleCard.setPromptFocus(focus)
    }

    function takePendingFocus() {
        if (root.commands && root.shown && root.commands.takePromptFocusRequest())
            consoleCard.setPromptFocus(true)
    }
    Component.onCompleted: {
        page.startPage()
        takePendingFocus()
        if (shown)
            voice.appear()
    }
    onShownChanged: {
        takePendingFocus()
        if (shown)
            voice.appear()
        else
            voice.disappear()
    }
    CreateVoiceInput { id: voice; objectName: "createVoice"; draft: root.draft }
    Connections {
        target: root.commands
        ignoreUnknownSignals: true
        function onPromptFocusRequested() { root.takePendingFocus() }
    }

    Row {
        anchors.fill: parent
        visible: root.wide
        Item {
            id: wideStageSlot
            width: parent.width - 0.5 - consoleColumn.width
            height: parent.height
        }
        Rectangle {
            width: 0.5
            y: 12
            height: parent.height - 24
            color: Brand.hairline
        }
        ScrollView {
            id: consoleColumn
            width: page.consoleColumnWidth(root.width)
            height: parent.height
            contentWidth: availableWidth
            ScrollBar.vertical.policy: ScrollBar.AsNeeded
            Item {
                width: consoleColumn.availableWidth
                implicitHeight: wideConsoleHolder.implicitHeight + 28
                Item {
                    id: wideConsoleHolder
                    y: 12
                    width: parent.width
                    implicitHeight: root.wide ? consoleCard.implicitHeight + 4 : 0
                }
            }
        }
    }

    Column {
        anchors.fill: parent
        visible: !root.wide
        Item {
            id: narrowStageSlot
            width: parent.width
            height: parent.height - narrowConsoleHolder.height
        }
        Item {
            id: narrowConsoleHolder
            width: parent.width
            height: root.wide ? 0 : consoleCard.implicitHeight + 4
        }
    }

    // One stage for both arrangements, moved between them like the console,
    // so a width change keeps its state and nothing loads twice.
    CreateStageArea {
        parent: root.wide ? wideStageSlot : narrowStageSlot
        anchors.fill: parent
        page: page
        heroLayer: hero
    }

    CreateConsoleCard {
        id: consoleCard
        objectName: "consoleCard"
        parent: root.wide ? wideConsoleHolder : narrowConsoleHolder
        x: 12
        width: parent.width - 24
        page: page
        draft: root.draft
        polishLoading: polishHost.loading
        voice: voice
        onPolishRequested: polishHost.run()
    }

    CreatePolishHost { id: polishHost; page: page; draft: root.draft; appState: root.appState }

    DropArea {
        id: dropArea
        anchors.fill: parent
        onEntered: drag => drag.accepted = page.intake.acceptsDrag(drag.urls, drag.formats)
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
    CreateDropHighlight { anchors.fill: parent; visible: dropArea.containsDrag }

    Shortcut {
        sequences: ["Ctrl+Return", "Ctrl+Enter"]
        enabled: root.shown
        onActivated: page.submitFlow.commandReturn()
    }
    Shortcut {
        sequences: [StandardKey.Paste]
        enabled: root.shown && !consoleCard.editing
        onActivated: page.pasteCommand()
    }

    StageHeroLayer { id: hero; anchors.fill: parent }

    // Voice input: the card form of the overlay while a press records (the
    // confirm card that follows is part of the console).
    NRVoiceRecordingOverlay {
        anchors.fill: parent
        flow: voice.flow
        visible: opacity > 0
        opacity: voice.overlayVisible ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: NRDesign.reduceMotion ? 0 : 150; easing.type: Easing.OutQuad } }
    }
    NRVoicePermissionDialog { flow: voice.flow }

    CreatePanelSheet { objectName: "panelSheet"; page: page; draft: root.draft; appState: root.appState }
    NegativePromptSheet { objectName: "negativePromptSheet"; page: page; draft: root.draft }
    CreateCreditsAlert { objectName: "creditsAlert"; feedback: page.submitFlow }
    CreateDetailHost { page: page; appState: root.appState; draft: root.draft; genStore: root.genStore }
}
