import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// A prompt card: its example picture (at least 0.72 wide per tall, cropped at
// the bottom), title and engine label.
Item {
    id: root
    required property var card
    readonly property real boxRatio: Math.max(card.aspectRatio, 0.72)
    readonly property url thumbUrl: PromptCardActions.thumbUrlOf(card)
    implicitHeight: picture.height + text.implicitHeight + 8 * 3

    NRGlassCard { anchors.fill: parent; radius: 20 }
    // Fills the width at the card's own ratio, aligned to the top.
    GalleryPicture {
        id: picture
        x: 8
        y: 8
        width: root.width - 16
        height: width / root.boxRatio
        radius: 16
        url: root.thumbUrl
        targetPixels: 540
        alignTop: true
        prompt: root.card.prompt
    }
    Column {
        id: text
        anchors.top: picture.bottom
        anchors.topMargin: 8
        x: 12
        width: root.width - 24
        spacing: 4
        Text {
            width: parent.width
            text: root.card.displayTitle
            textFormat: Text.PlainText
            font.pixelSize: NRType.footnote.pixelSize
            font.weight: Font.Medium
            color: Brand.primary
            elide: Text.ElideRight
        }
        Row {
            width: parent.width
            Text {
                width: parent.width - shrink.width
                text: PromptCardActions.engineLabelOf(root.card)
                textFormat: Text.PlainText
                font.family: NRType.monoLabel.family
                font.pixelSize: NRType.monoLabel.pixelSize
                font.weight: NRType.monoLabel.weight
                font.letterSpacing: NRType.monoTracking
                font.capitalization: Font.AllUppercase
                color: Brand.lime
                elide: Text.ElideRight
            }
            NRIcon { id: shrink; name: "arrow.down.right.and.arrow.up.left"; size: 10; color: Brand.secondary }
        }
    }
}
