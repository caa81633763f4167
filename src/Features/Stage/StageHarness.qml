import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// A page for looking at the image stage and its film strip on fixture jobs
// (development only: -stageHarness empty|developing|developed|failed).
ApplicationWindow {
    id: window
    width: 1180
    height: 820
    visible: true
    title: "Sorvex stage harness"
    color: Brand.windowBackground

    property string harnessState: StageFixtures.stateFromArguments()
    property stageFrame shownFrame

    StageModel { id: frames }

    property bool shown: false
    function load() {
        StageFixtures.populate(frames, window.harnessState)
        window.shownFrame = frames.selectedFrame
        if (window.shown)
            laterSelection.restart()
    }
    onFrameSwapped: if (!shown) { shown = true; laterSelection.restart() }
    onHarnessStateChanged: load()
    Component.onCompleted: load()

    // A moment after showing, the harness picks another frame, as a page
    // would when a job develops: the strip brings it to the middle.
    Timer {
        id: laterSelection
        interval: 150
        onTriggered: {
            const next = StageFixtures.laterSelection(window.harnessState)
            if (next !== "")
                frames.selectedId = next
        }
    }

    Connections {
        target: frames
        function onSelectedIdChanged() {
            const next = frames.selectedFrame
            hero.selectionChanged(window.shownFrame, next, stage, strip)
            window.shownFrame = next
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16

        RowLayout {
            spacing: 8
            Repeater {
                model: StageFixtures.states()
                NRChip {
                    required property string modelData
                    title: modelData
                    selected: window.harnessState === modelData
                    onClicked: window.harnessState = modelData
                }
            }
            Item { Layout.preferredWidth: 16 }
            NRChip {
                title: "减弱动态效果"
                selected: NRDesign.reduceMotion
                onClicked: NRDesign.reduceMotion = !NRDesign.reduceMotion
            }
            NRChip {
                title: Brand.dark ? "浅色" : "深色"
                onClicked: Brand.appearance = Brand.dark ? "light" : "dark"
            }
        }

        ImageStage {
            id: stage
            Layout.fillWidth: true
            Layout.fillHeight: true
            frame: frames.selectedFrame
            heroLayer: hero
            radius: 16
            inspireHandler: spell => ToastCenter.show("已填入：" + spell)
        }

        FilmStrip {
            id: strip
            Layout.fillWidth: true
            model: frames
            selection: frames.selectedId
            onSelectionRequested: key => frames.selectedId = key
            accessibleNameFor: entryModel => entryModel.frame.gen.prompt + " · " + entryModel.frame.statusCaption
            tile: ImageFrameTile {
                // The strip's entry hands its data down; a tile being released has none.
                frame: parent && parent.entryModel ? parent.entryModel.frame : StageKit.nullFrame()
                heroLayer: hero
                isCurrent: parent ? parent.selected : false
            }
        }
    }

    StageHeroLayer { id: hero; anchors.fill: parent }
    ToastHost {}
}
