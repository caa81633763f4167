import QtQuick
import Sorvex

// A running job: the developing wash, the scan line, the status, the
// darkroom phases and the prompt.
Item {
    id: root
    property stageFrame frame

    NRDevelopingFlow { anchors.fill: parent }
    NRScanline { anchors.fill: parent; onDarkSurface: Brand.dark }
    Column {
        anchors.centerIn: parent
        width: parent.width
        spacing: 16
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.frame.statusCaption
            textFormat: Text.PlainText
            font.family: NRType.monoLabel.family
            font.pixelSize: NRType.monoLabel.pixelSize
            font.weight: NRType.monoLabel.weight
            font.letterSpacing: NRType.monoTracking
            font.capitalization: Font.AllUppercase
            color: Brand.stageAccent
        }
        NRPhaseCarousel {
            anchors.horizontalCenter: parent.horizontalCenter
            font: NRType.headline
            tint: Brand.stageAccent
        }
        Text {
            width: parent.width - 48
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.frame.gen.prompt
            textFormat: Text.PlainText
            font: NRType.footnote
            color: Brand.secondary
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
