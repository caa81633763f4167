import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// The user's recent works in one sideways-scrolling line of 120-point
// thumbnails with a kind mark; a tap opens the work itself (never its
// thumbnail) large.
CopilotResultChrome {
    id: root
    /// [{kind, url, thumbUrl, prompt, isVideo, accessibleName}] (CopilotCardKit.describe).
    property var items: []
    signal open(string kind, string location, string prompt)

    objectName: "queryWorksCard"
    tinted: false

    Column {
        width: parent.width
        spacing: 8
        Text {
            text: "最近作品"
            textFormat: Text.PlainText
            font.family: NRType.monoLabel.family
            font.pixelSize: NRType.monoLabel.pixelSize
            font.weight: NRType.monoLabel.weight
            font.letterSpacing: NRType.monoTracking
            font.capitalization: Font.AllUppercase
            color: Brand.secondary
        }
        ListView {
            width: parent.width
            height: 120
            orientation: ListView.Horizontal
            spacing: 12
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: root.items
            delegate: NRPressableButton {
                id: cell
                required property var modelData
                objectName: "workCell"
                width: 120
                height: 120
                Accessible.name: modelData.accessibleName
                onClicked: root.open(modelData.kind, modelData.url, modelData.prompt)
                contentItem: Item {
                    GalleryPicture {
                        anchors.fill: parent
                        url: cell.modelData.thumbUrl
                        targetPixels: 360
                        radius: 12
                        prompt: cell.modelData.prompt
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: 12
                        color: "transparent"
                        border.color: Brand.hairline
                        border.width: 1
                    }
                    Rectangle {
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        anchors.margins: 6
                        width: 22
                        height: 22
                        radius: 11
                        color: Qt.rgba(0, 0, 0, 0.55)
                        NRIcon {
                            anchors.centerIn: parent
                            name: cell.modelData.isVideo ? "play.fill" : "photo.fill"
                            size: 10
                            color: "white"
                        }
                    }
                }
            }
        }
    }
}
