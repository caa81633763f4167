import QtQuick
import Sorvex

// The page's stage: the frame on show, large and square, over the film strip
// of every job's frames. A tap outside the controls takes focus from the prompt.
Item {
    id: root
    required property CreatePageController page
    property var heroLayer: null
    readonly property real side: page.stageSide(width, height)
    property stageFrame shownFrame

    TapHandler { onTapped: root.page.stageTapped() }

    Connections {
        target: root.page.stage
        function onSelectedIdChanged() {
            const next = root.page.stage.selectedFrame
            if (root.heroLayer)
                root.heroLayer.selectionChanged(root.shownFrame, next, stage, strip)
            root.shownFrame = next
        }
    }
    Component.onCompleted: shownFrame = page.stage.selectedFrame

    Column {
        anchors.fill: parent
        Item {
            width: parent.width
            height: parent.height - strip.height
            ImageStage {
                id: stage
                anchors.centerIn: parent
                width: root.side
                height: root.side
                radius: 16
                frame: root.page.stage.selectedFrame
                heroLayer: root.heroLayer
                inspireHandler: spell => root.page.inspire(spell)
            }
        }
        FilmStrip {
            id: strip
            width: parent.width
            model: root.page.stage
            selection: root.page.selection.currentFrameId
            onSelectionRequested: key => root.page.selection.selectFrame(key)
            onTapped: (index, key) => root.page.selection.frameTapped(key)
            accessibleNameFor: entryModel => entryModel.frame.gen.prompt + " · " + entryModel.frame.statusCaption
            tile: ImageFrameTile {
                frame: parent && parent.entryModel ? parent.entryModel.frame : StageKit.nullFrame()
                heroLayer: root.heroLayer
                isCurrent: parent ? parent.selected : false
            }
        }
    }
}
