import QtQuick
import QtQuick.Layouts
import Sorvex

// The outcome of one generation task: badge and status line, the failure
// reason, the pictures (one or two columns) and the video. What it shows is
// decided by CopilotCardKit.taskResult; the inline player exists only while
// its frame is inside `viewport` (the message list), so a long conversation
// holds no decoders.
CopilotResultChrome {
    id: root
    property string status
    property var images: []
    property string videoUrl
    property string thumb
    property var errorReason: null
    /// The scrolling list the card sits in; null counts as always on screen.
    property Item viewport: null
    readonly property var result: CopilotCardKit.taskResult(status, images, videoUrl, errorReason)
    /// Open a picture large: (kind, location, prompt).
    signal open(string kind, string location, string prompt)

    objectName: "taskResultCard"
    tinted: true

    Column {
        width: parent.width
        spacing: 8
        Row {
            spacing: 8
            CopilotStatusBadge {
                objectName: "statusBadge"
                anchors.verticalCenter: parent.verticalCenter
                text: root.result.badge
                tone: root.result.tone
            }
            Text {
                objectName: "statusLine"
                anchors.verticalCenter: parent.verticalCenter
                text: root.result.line
                textFormat: Text.PlainText
                font.pixelSize: NRType.footnote.pixelSize
                font.weight: Font.Medium
                color: Brand.primary
            }
        }
        Text {
            objectName: "failureReason"
            visible: root.result.reason !== ""
            width: parent.width
            text: root.result.reason
            textFormat: Text.PlainText
            font.pixelSize: NRType.caption2Size
            color: Brand.danger
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }
        Grid {
            id: grid
            visible: root.result.pictures.length > 0
            width: parent.width
            columns: root.result.columns
            columnSpacing: 8
            rowSpacing: 8
            readonly property real cell: (width - (columns - 1) * columnSpacing) / columns
            Repeater {
                model: root.result.pictures
                delegate: NRPressableButton {
                    id: picture
                    required property var modelData
                    objectName: "resultPicture"
                    width: grid.cell
                    height: grid.cell
                    Accessible.name: modelData.label
                    onClicked: root.open("image", modelData.location, "")
                    contentItem: GalleryPicture {
                        url: picture.modelData.url
                        targetPixels: 720
                        radius: 12
                        prompt: picture.modelData.location
                    }
                }
            }
        }
        Item {
            id: videoFrame
            objectName: "inlineVideoFrame"
            visible: root.result.showVideo
            width: parent.width
            height: visible ? width * 9 / 16 : 0
            // Whether the frame overlaps the list's visible part, checked
            // as the list scrolls or resizes and once the row is laid out.
            property bool onScreen: false
            function recheck() {
                if (!visible) {
                    onScreen = false
                    return
                }
                const view = root.viewport
                if (!view) {
                    onScreen = true
                    return
                }
                const at = videoFrame.mapToItem(view, 0, 0)
                onScreen = CopilotCardKit.wantsPlayer(true, at.y, height, 0, view.height)
            }
            onVisibleChanged: Qt.callLater(recheck)
            onHeightChanged: Qt.callLater(recheck)
            Component.onCompleted: Qt.callLater(recheck)
            Connections {
                target: root.viewport
                function onContentYChanged() { videoFrame.recheck() }
                function onHeightChanged() { videoFrame.recheck() }
                function onContentHeightChanged() { Qt.callLater(videoFrame.recheck) }
            }
            RoundedClip {
                anchors.fill: parent
                radius: 12
                Rectangle { anchors.fill: parent; color: Brand.withOpacity(Brand.primary, 0.06) }
                Loader {
                    anchors.fill: parent
                    active: videoFrame.onScreen
                    sourceComponent: CopilotInlineVideo { source: root.result.videoUrl }
                }
            }
        }
    }
}
