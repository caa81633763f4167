import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// An image job followed live from its submission to its result: the progress
// card while it is submitted, synced or running, then the demo result or the
// task result. CopilotGenerationCardState decides the stage from the store.
Item {
    id: root
    property string prompt
    property string ratio
    property string model
    property var taskId: null
    property GenerationStore genStore: null
    property bool demo: false
    property Item viewport: null
    readonly property alias generation: cardState
    signal open(string kind, string location, string prompt)

    objectName: "generationCard"
    implicitWidth: 560
    implicitHeight: shown.item ? shown.item.implicitHeight : 0

    CopilotGenerationCardState {
        id: cardState
        genStore: root.genStore
        demo: root.demo
        prompt: root.prompt
        ratio: root.ratio
        model: root.model
        taskId: root.taskId
    }
    Component.onCompleted: cardState.active = true

    Loader {
        id: shown
        width: parent.width
        sourceComponent: cardState.stage === "done" ? resultCard
                                                      : cardState.stage === "demoDone" ? demoCard : progressCard
    }

    Component {
        id: progressCard
        CopilotResultChrome {
            objectName: "generationProgress"
            Column {
                width: parent.width
                spacing: 8
                Row {
                    spacing: 8
                    width: parent.width
                    CopilotStatusBadge {
                        objectName: "generationBadge"
                        anchors.verticalCenter: parent.verticalCenter
                        text: cardState.badge
                        tone: "pending"
                    }
                    Text {
                        objectName: "generationHeadline"
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - x
                        text: cardState.headline
                        textFormat: Text.PlainText
                        font.pixelSize: NRType.footnote.pixelSize
                        font.weight: Font.Medium
                        color: Brand.primary
                        elide: Text.ElideRight
                    }
                }
                NRProgressBar {
                    objectName: "generationProgress"
                    width: parent.width
                    indeterminate: true
                }
                Text {
                    objectName: "generationDetails"
                    width: parent.width
                    text: cardState.details
                    textFormat: Text.PlainText
                    font.pixelSize: NRType.caption2Size
                    color: Brand.secondary
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
            }
        }
    }
    Component {
        id: demoCard
        CopilotResultChrome {
            objectName: "generationDemoResult"
            Column {
                width: parent.width
                spacing: 8
                Row {
                    spacing: 8
                    CopilotStatusBadge { anchors.verticalCenter: parent.verticalCenter; text: "已完成"; tone: "lime" }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: cardState.headline
                        textFormat: Text.PlainText
                        font.pixelSize: NRType.footnote.pixelSize
                        font.weight: Font.Medium
                        color: Brand.primary
                    }
                }
                NRPressableButton {
                    objectName: "demoResultPicture"
                    width: parent.width
                    height: width / Math.max(0.01, cardState.jobAspectRatio)
                    Accessible.name: "结果图（演示）"
                    onClicked: root.open("placeholder", cardState.jobPrompt, cardState.jobPrompt)
                    contentItem: RoundedClip {
                        radius: 12
                        PlaceholderArt { anchors.fill: parent; prompt: cardState.jobPrompt }
                    }
                }
            }
        }
    }
    Component {
        id: resultCard
        TaskResultCard {
            status: cardState.jobStatus
            images: cardState.jobImages
            videoUrl: ""
            errorReason: cardState.jobError
            viewport: root.viewport
            onOpen: (kind, location, prompt) => root.open(kind, location, prompt)
        }
    }
}
