import QtQuick
import Sorvex

// An assistant reply drawn through the reply Markdown subset: paragraphs,
// bullet lists with a lime bullet, and pipe tables, with bold and code spans.
// The reply is escaped before any styling, so it can never make a link or an
// image. Give it a width:
//
//     MarkdownBubbleText { width: parent.width; text: model.content }
Item {
    id: root
    property string text
    property color textColor: Brand.primary
    /// The widest block's own width, for a bubble that hugs a short reply.
    readonly property real naturalWidth: blockView.naturalWidth

    implicitHeight: blockView.implicitHeight

    MarkdownBlockModel {
        id: blockModel
        objectName: "markdownBlocks"
        text: root.text
        codeBackground: Brand.withOpacity(Brand.primary, 0.12)
        boldFamily: Qt.application.font.family
    }

    // A paragraph's last line is only as high as its glyphs: a paragraph cut
    // for length goes on one line step under its first piece, as its lines do.
    readonly property real lineStep: NRType.callout.pixelSize + 7
    readonly property real lastLineShort: Math.max(0, 2 * lineStep - twoLines.height)
    Text {
        id: twoLines
        visible: false
        // Wrapped, as a paragraph's lines are.
        width: 1
        wrapMode: Text.Wrap
        text: "字字"
        textFormat: Text.RichText
        renderType: Text.NativeRendering
        font: NRType.callout
        lineHeightMode: Text.FixedHeight
        lineHeight: root.lineStep
    }

    // Only the blocks near what can be seen have items, so a long reply
    // costs a frame no more than a short one. Blocks are 8 apart; a block cut
    // for length goes on right under its first piece (list items keep their
    // own spacing of 4).
    MarkdownBlockView {
        id: blockView
        objectName: "markdownBlockView"
        width: root.width
        height: implicitHeight
        model: blockModel
        delegate: Item {
            id: block
            required property int index
            required property string kind
            required property string html
            required property var items
            required property var header
            required property var rows
            required property int columnCount
            required property bool continued
            readonly property real gap: index === 0 ? 0 : !continued ? 8 : kind === "list" ? 4
                : kind === "paragraph" ? root.lastLineShort : 0
            width: root.width
            height: gap + loader.height
            implicitWidth: loader.implicitWidth

            Loader {
                id: loader
                y: block.gap
                width: block.width
                sourceComponent: block.kind === "table" ? tableBlock : block.kind === "list" ? listBlock : paragraphBlock
            }

            Component {
                id: paragraphBlock
                Text {
                    textFormat: Text.RichText
                    // A reply may hold thousands of characters never drawn:
                    // the native glyph cache grows by doubling, where the
                    // distance-field one copies its whole texture at every
                    // new row of glyphs, longer the more it holds.
                    renderType: Text.NativeRendering
                    text: block.html
                    font: NRType.callout
                    color: root.textColor
                    wrapMode: Text.Wrap
                    lineHeightMode: Text.FixedHeight
                    lineHeight: root.lineStep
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
                                renderType: Text.NativeRendering
                                font: NRType.withWeight(NRType.callout, Font.DemiBold)
                                color: Brand.lime
                            }
                            Text {
                                width: Math.min(implicitWidth, block.width - x)
                                textFormat: Text.RichText
                                renderType: Text.NativeRendering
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
                    continued: block.continued
                }
            }
        }
    }
}
