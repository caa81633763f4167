import QtQuick
import Sorvex

// The strip tile of one video job: a breathing glow while it runs, the poster
// with a play badge once it has succeeded, a warning when it failed. Reads
// the strip entry's `entryModel` through its parent.
Item {
    id: root
    anchors.fill: parent
    readonly property var entry: parent ? parent.entryModel : null
    readonly property string status: (entry && entry.status) || ""
    readonly property bool active: status === "queued" || status === "processing"
    readonly property url poster: entry && entry.task ? VideoStageKit.posterUrl(entry.task) : ""

    Rectangle {
        anchors.fill: parent
        visible: root.active
        color: Brand.withOpacity(Brand.primary, 0.06)
        BreathingGlow { anchors.centerIn: parent; size: 7 }
    }
    Item {
        anchors.fill: parent
        visible: root.status === "succeeded"
        PlaceholderArt { anchors.fill: parent; prompt: (root.entry && root.entry.prompt) || "" }
        Rectangle {
            // At the top, clear of the play badge in the bottom corner.
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.margins: 3
            visible: root.poster.toString() === ""
            width: caption.implicitWidth + 10
            height: caption.implicitHeight + 4
            radius: height / 2
            color: Qt.rgba(0, 0, 0, 0.4)
            Text {
                id: caption
                anchors.centerIn: parent
                text: "封面生成中"
                font.pixelSize: 9
                font.weight: Font.Medium
                color: Qt.rgba(1, 1, 1, 0.75)
            }
        }
        NRThumbImage {
            anchors.fill: parent
            visible: root.poster.toString() !== ""
            url: root.poster
            targetPixels: 180
            fillMode: Image.PreserveAspectCrop
        }
        Rectangle {
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 4
            width: 16
            height: 16
            radius: 8
            color: Qt.rgba(0, 0, 0, 0.45)
            NRIcon { anchors.centerIn: parent; name: "play.fill"; size: 8; color: Qt.rgba(1, 1, 1, 0.9) }
        }
    }
    Rectangle {
        anchors.fill: parent
        visible: !root.active && root.status !== "succeeded" && root.status !== ""
        color: Brand.withOpacity(Brand.danger, 0.15)
        NRIcon { anchors.centerIn: parent; name: "exclamationmark.triangle.fill"; size: 16; color: Brand.danger }
    }
}
