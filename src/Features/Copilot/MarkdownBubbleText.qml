import QtQuick
import Sorvex

// An assistant reply drawn through the reply Markdown subset: paragraphs,
// bullet lists with a lime bullet, and pipe tables, with bold and code spans.
// The reply is escaped before any styling, so it can never make a link or an
// image. Give it a width:
//
//     MarkdownBubbleText { width: parent.width; text: model.content }
Column {
    id: root
    property string text
    property color textColor: Brand.primary
    /// The widest block's own width, for a bubble that hugs a short reply.
    readonly property real naturalWidth: {
        let widest = 0
        for (let i = 0; i < blockRepeater.count; ++i) {
            const loader = blockRepeater.itemAt(i)
            if (loader && loader.item)
                widest = Math.max(widest, loader.item.implicitWidth)
        }
        return Math.ceil(widest)
    }

    spacing: 8

    MarkdownBlockModel {
        id: blockModel
        objectName: "markdownBlocks"
        text: root.text
        codeBackground: Brand.withOpacity(Brand.primary, 0.12)
        boldFamily: Qt.application.font.family
    }

    Repeater {
        id: blockRepeater
        model: blockModel
        delegate: Loader {
            id: block
            required property string kind
            required property string html
            required property var items
            required property var header
            required property var rows
            required property int columnCount
            width: root.width
            sourceComponent: kind === "table" ? tableBlock : kind === "list" ? listBlock : paragraphBlock

            Component {
                id: paragraphBlock
                Text {
                    textFormat: Text.RichText
                    text: block.html
                    font: NRType.callout
                    color: root.textColor
                    wrapMode: Text.Wrap
                    lineHeightMode: Text.FixedHeight
                    lineHeight: NRType.callout.pixelSize + 7
                }
            }
            Component {
                id: listBlock
                Column {
                    spacing: 4
                    Repeater {
                        model: block.items
                        delegate: Row {
                            required property string modelData
                            spacing: 8
                            Text {
                                text: "•"
                                font: NRType.withWeight(NRType.callout, Font.DemiBold)
                                color: Brand.lime
                            }
                            Text {
                                width: Math.min(implicitWidth, block.width - x)
                                textFormat: Text.RichText
                                text: modelData
                                font: NRType.callout
                                color: root.textColor
                                wrapMode: Text.Wrap
                                lineHeightMode: Text.FixedHeight
                                lineHeight: NRType.callout.pixelSize + 7
                            }
                        }
                    }
                }
            }
            Component {
                id: tableBlock
                MDTableCard {
                    header: block.header
                    rows: block.rows
                    columnCount: block.columnCount
                }
            }
        }
    }
}
