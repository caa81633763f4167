import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// One pending attachment: its picture (or a document tile), its name, a
// document's size, and the remove button.
Rectangle {
    id: chip
    required property CopilotPageController controller
    required property string attachmentId
    required property string kind
    required property string fileName
    required property string sizeText
    readonly property string picture: kind === "image" ? controller.composer.attachmentImageUrl(attachmentId) : ""

    implicitWidth: line.implicitWidth + 16
    implicitHeight: line.implicitHeight + 12
    radius: 12
    color: Brand.withOpacity(Brand.primary, 0.06)
    border.width: 1
    border.color: Brand.hairline

    Row {
        id: line
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        Item {
            width: 32
            height: 32
            anchors.verticalCenter: parent.verticalCenter
            Image {
                id: thumb
                anchors.fill: parent
                visible: status === Image.Ready
                source: chip.picture
                sourceSize: Qt.size(64, 64)
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
            }
            Rectangle {
                anchors.fill: parent
                visible: !thumb.visible
                radius: 8
                color: Brand.withOpacity(Brand.lime, 0.12)
                NRIcon { anchors.centerIn: parent; name: "doc.text.fill"; size: 16; color: Brand.lime }
            }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 1
            Text {
                width: Math.min(140, implicitWidth)
                text: chip.fileName
                textFormat: Text.PlainText
                font.pixelSize: NRType.footnote.pixelSize
                font.weight: Font.Medium
                color: Brand.primary
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                visible: chip.kind !== "image"
                text: chip.sizeText
                textFormat: Text.PlainText
                font.pixelSize: NRType.caption2Size
                color: Brand.secondary
            }
        }
        AbstractButton {
            anchors.verticalCenter: parent.verticalCenter
            // Larger than the glyph, so it is easy to hit.
            width: 24
            height: 24
            Accessible.name: "移除附件"
            onClicked: chip.controller.composer.removeAttachment(chip.attachmentId)
            contentItem: Item {
                NRIcon { anchors.centerIn: parent; name: "xmark.circle.fill"; size: 16; color: Brand.withOpacity(Brand.primary, 0.35) }
            }
        }
    }
}
