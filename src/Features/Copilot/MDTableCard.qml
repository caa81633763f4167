import QtQuick
import Sorvex

// One table of a reply: the header row, a divider and the data rows, each row
// laid out on its own in 13 px monospaced cells. A table wider than the bubble
// scrolls sideways.
Item {
    id: root
    property var header: []
    property var rows: []
    property int columnCount: 0
    /// The rest of a table cut for length: its header row is above.
    property bool continued: false

    implicitWidth: table.width + 24
    implicitHeight: table.height + 16

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Brand.withOpacity(Brand.primary, 0.05)
        border.color: Brand.hairline
        border.width: 1
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        contentWidth: table.width
        contentHeight: table.height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: table
            TableRow { cells: root.header; isHeader: true; visible: !root.continued }
            Rectangle {
                visible: !root.continued
                width: Math.max(table.width, scroller.width)
                height: 1
                color: Brand.hairline
                opacity: 0.5
            }
            Repeater {
                model: root.rows
                delegate: TableRow {
                    required property var modelData
                    cells: modelData
                }
            }
        }
    }

    component TableRow: Row {
        id: tableRow
        property var cells: []
        property bool isHeader: false
        Repeater {
            model: root.columnCount
            delegate: Text {
                required property int index
                topPadding: 4
                bottomPadding: 4
                rightPadding: index === root.columnCount - 1 ? 0 : 20
                textFormat: Text.RichText
                // Drawn natively, as every text of a reply (see MarkdownBubbleText).
                renderType: Text.NativeRendering
                text: tableRow.cells[index] || ""
                font.family: "monospace"
                font.pixelSize: 13
                font.weight: tableRow.isHeader ? Font.DemiBold : Font.Normal
                color: tableRow.isHeader ? Brand.primary : Brand.secondary
            }
        }
    }
}
