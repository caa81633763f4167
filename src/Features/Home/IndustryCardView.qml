import QtQuick
import Sorvex

// An industry preset: its English name, name, tagline and template count.
Item {
    id: root
    required property var industry
    implicitHeight: column.implicitHeight + 32

    NRGlassCard { anchors.fill: parent; radius: 20 }
    Column {
        id: column
        x: 16
        y: 16
        width: root.width - 32
        spacing: 12
        Text {
            width: parent.width
            text: root.industry.nameEn !== null ? root.industry.nameEn : "INDUSTRY"
            textFormat: Text.PlainText
            font.family: NRType.monoLabel.family
            font.pixelSize: NRType.monoLabel.pixelSize
            font.weight: NRType.monoLabel.weight
            font.letterSpacing: NRType.monoTracking
            font.capitalization: Font.AllUppercase
            color: Brand.lime
            elide: Text.ElideRight
        }
        Column {
            width: parent.width
            spacing: 4
            Text {
                width: parent.width
                text: root.industry.name
                textFormat: Text.PlainText
                font: NRType.headline
                color: Brand.primary
                elide: Text.ElideRight
            }
            Text {
                width: parent.width
                height: Math.max(32, implicitHeight)
                text: root.industry.tagline !== null ? root.industry.tagline
                    : (root.industry.heroSub !== null ? root.industry.heroSub : "")
                textFormat: Text.PlainText
                font.pixelSize: NRType.captionSize + 1
                color: Brand.secondary
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                verticalAlignment: Text.AlignTop
            }
        }
        Row {
            width: parent.width
            Text {
                width: parent.width - arrow.width
                text: "模板 ×" + NRDesign.plainInteger(root.industry.templateCount)
                textFormat: Text.PlainText
                font.pixelSize: NRType.caption2Size
                color: Brand.secondary
            }
            NRIcon { id: arrow; name: "arrow.right"; size: 10; color: Brand.lime }
        }
    }
}
