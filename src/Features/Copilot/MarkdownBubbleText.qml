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
    ReplyText {
        id: twoLines
        visible: false
        // Wrapped, as a paragraph's lines are.
        width: 1
        text: "字字"
        font: NRType.callout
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
                // A reply may hold thousands of characters never drawn:
                // painted, each glyph is made once and costs no more later.
                ReplyText {
                    text: block.html
                    font: NRType.callout
                    color: root.textColor
                    lineHeight: root.lineStep
                    Accessible.role: Accessible.StaticText
                    Accessible.name: plainText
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
                            ReplyText {
                                width: Math.min(implicitWidth, block.width - x)
                                text: modelData
                                font: NRType.callout
                                color: root.textColor
                                lineHeight: root.lineStep
                                Accessible.role: Accessible.StaticText
                                Accessible.name: plainText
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
