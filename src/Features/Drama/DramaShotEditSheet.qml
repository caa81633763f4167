import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// Writes a new shot or edits one: the scene, the dialogue and, for an
// existing shot, its length. Saving hands the texts to the board and closes;
// the close button discards what was typed.
NRSheet {
    id: sheet
    objectName: "dramaShotEditSheet"
    property var boardController: null
    readonly property bool wanted: boardController !== null && (boardController.showNewShot || boardController.editingShot !== null)
    property DramaShotEditController editor: DramaShotEditController {
        onSaved: (sceneDesc, dialogue, durationSec) => {
            sheet.boardController.saveShot(sceneDesc, dialogue, durationSec)
            sheet.close()
        }
    }

    title: editor.title
    closeButton: true
    freshEachOpen: true
    minimumWidth: 480
    idealWidth: 560
    minimumHeight: 380
    idealHeight: 560

    function sync() {
        if (wanted) {
            editor.setup(boardController.editingShot, boardController.newShotEpisodeSec)
            open()
        } else if (visible) {
            close()
        }
    }
    onWantedChanged: sync()
    Component.onCompleted: if (wanted) sync()
    onDismissed: if (boardController) boardController.closeEditor()

    Flickable {
        id: scroll
        contentWidth: width
        contentHeight: column.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { }

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: scroll.width - 32
            spacing: 16

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 8
                NRSectionHeader { Layout.fillWidth: true; title: "画面描述"; icon: "text.alignleft"; hint: "角色/场景/动作，出图提示词主体" }
                Item {
                    Layout.fillWidth: true
                    implicitHeight: Math.max(96, sceneArea.implicitHeight)
                    NRFormField { anchors.fill: parent; focused: sceneArea.activeFocus }
                    TextArea {
                        id: sceneArea
                        objectName: "dramaSceneField"
                        anchors.fill: parent
                        padding: 8
                        wrapMode: TextEdit.Wrap
                        font: NRType.callout
                        color: Brand.primary
                        selectByMouse: true
                        background: null
                        Accessible.name: "画面描述"
                        // It holds the scene, or the end of a long one, which the
                        // form keeps whole; a paste is the form's to take.
                        Component.onCompleted: sheet.editor.sceneText.watchEditor(sceneArea)
                    }
                }
                NRUnshownNote { Layout.fillWidth: true; editorText: sheet.editor.sceneText; editor: sceneArea }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 8
                NRSectionHeader { Layout.fillWidth: true; title: "台词 / 旁白"; icon: "quote.bubble"; hint: "可空，合成字幕与配音用" }
                TextField {
                    id: dialogueField
                    objectName: "dramaDialogueField"
                    Layout.fillWidth: true
                    implicitHeight: 44
                    leftPadding: 12
                    rightPadding: 12
                    font: NRType.callout
                    color: Brand.primary
                    placeholderText: "这一镜说什么……"
                    placeholderTextColor: Brand.secondary
                    selectByMouse: true
                    Accessible.name: "台词 / 旁白"
                    Accessible.description: placeholderText
                    background: NRFormField { focused: false }
                    Component.onCompleted: sheet.editor.dialogueText.watchEditor(dialogueField)
                }
                NRUnshownNote { Layout.fillWidth: true; editorText: sheet.editor.dialogueText; editor: dialogueField }
            }
            RowLayout {
                Layout.fillWidth: true
                visible: sheet.editor.showStepper
                spacing: 8
                Text {
                    objectName: "dramaStepperLabel"
                    Layout.fillWidth: true
                    text: sheet.editor.stepperLabel
                    font: NRType.callout
                    color: Brand.primary
                }
                SpinBox {
                    objectName: "dramaDurationStepper"
                    from: 1
                    to: 15
                    value: sheet.editor.durationSec
                    Accessible.name: sheet.editor.stepperLabel
                    onValueModified: sheet.editor.durationSec = value
                }
            }
            NRLimeCTA {
                objectName: "dramaShotSave"
                Layout.fillWidth: true
                text: sheet.editor.saveTitle
                enabled: sheet.editor.canSave
                onClicked: sheet.editor.save()
            }
        }
    }
}
