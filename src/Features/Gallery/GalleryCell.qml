import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// The tile of one public work: the picture at the work's ratio with the heart
// over its corner, the prompt, the number and the author. Taps on the picture
// open the work; the heart likes it.
Item {
    id: root
    required property var work
    property bool liking: false
    /// The open work's tile is hidden: the detail shows its picture.
    property bool heroActive: false
    signal likeTapped()
    signal opened()

    /// The picture's height: the work's own shape unless the grid gives its
    /// row's (the picture is cropped to fill it).
    property real pictureHeight: width / Math.max(0.01, work.aspectRatio)
    readonly property url imageUrl: GalleryWorkText.tileImageUrlOf(work)
    opacity: heroActive ? 0 : 1
    Accessible.role: Accessible.Button
    Accessible.name: work.prompt

    NRHoverLift {
        id: lift
        width: root.width
        height: picture.height

        Item {
            id: picture
            width: root.width
            height: root.pictureHeight
            GalleryPicture {
                anchors.fill: parent
                url: root.imageUrl
                targetPixels: 540
                radius: 16
                prompt: root.work.prompt
            }
            TapHandler { onTapped: root.opened() }
        }
    }

    // The heart: a 44-point hit area around the capsule.
    NRPressableButton {
        id: heart
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 4
        width: Math.max(44, face.width)
        height: 44
        enabled: !root.liking
        opacity: root.liking ? 0.6 : 1
        // The count is drawn beside the heart: say it with the action.
        Accessible.name: (root.work.likedByMe ? "取消喜欢" : "喜欢")
                         + (root.work.likeCount >= 1 ? "，" + NRDesign.plainInteger(root.work.likeCount) + " 人喜欢" : "")
        onClicked: root.likeTapped()
        contentItem: Item {
            Rectangle {
                id: face
                anchors.centerIn: parent
                width: heartRow.implicitWidth + 16
                height: heartRow.implicitHeight + 10
                radius: height / 2
                color: Qt.rgba(0, 0, 0, 0.42)
                border.width: root.work.likedByMe ? 1 : 0
                border.color: Brand.withOpacity(Brand.lime, 0.55)
                Row {
                    id: heartRow
                    anchors.centerIn: parent
                    spacing: 4
                    NRIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: root.work.likedByMe ? "heart.fill" : "heart"
                        size: 12
                        color: root.work.likedByMe ? Brand.lime : "white"
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: root.work.likeCount >= 1
                        text: NRDesign.plainInteger(root.work.likeCount)
                        textFormat: Text.PlainText
                        font.pixelSize: NRType.caption2Size
                        font.weight: Font.DemiBold
                        font.family: NRType.monoLabel.family
                        color: root.work.likedByMe ? Brand.lime : "white"
                    }
                }
            }
        }
    }

    Column {
        anchors.top: lift.bottom
        x: 4
        width: root.width - 8
        topPadding: 8
        bottomPadding: 8
        spacing: 4
        Text {
            width: parent.width
            text: root.work.prompt
            textFormat: Text.PlainText
            font: NRType.footnote
            color: Brand.primary
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Item {
            width: parent.width
            height: Math.max(number.implicitHeight, author.implicitHeight)
            Text {
                id: number
                text: GalleryWorkText.numberTextOf(root.work)
                textFormat: Text.PlainText
                font.family: NRType.monoLabel.family
                font.pixelSize: NRType.monoLabel.pixelSize
                font.weight: NRType.monoLabel.weight
                font.letterSpacing: NRType.monoTracking
                color: Brand.lime
            }
            Text {
                id: author
                anchors.right: parent.right
                width: Math.min(implicitWidth, parent.width - number.implicitWidth - 8)
                text: GalleryWorkText.authorTextOf(root.work)
                textFormat: Text.PlainText
                font.pixelSize: NRType.caption2Size
                color: Brand.secondary
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignRight
            }
        }
    }
}
