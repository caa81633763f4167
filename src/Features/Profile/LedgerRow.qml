import QtQuick
import Sorvex

// One entry of the credits ledger: the type and its source badge over the
// remark and the date, and the amount at the right edge. `entry` is one of
// `LedgerController.rows`. Every text is read out on its own.
Item {
    id: root
    required property var entry
    /// The hairline under every row but the last.
    property bool divider: true

    implicitHeight: Math.max(details.implicitHeight, amount.implicitHeight) + 24

    Text {
        id: amount
        objectName: "ledgerAmount"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: root.entry.amountText
        textFormat: Text.PlainText
        font.pixelSize: NRType.headline.pixelSize
        font.weight: NRType.headline.weight
        color: root.entry.negative ? Brand.secondary : Brand.lime
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Column {
        id: details
        anchors.left: parent.left
        anchors.right: amount.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3

        Row {
            spacing: 8
            Text {
                id: typeText
                objectName: "ledgerType"
                text: root.entry.typeText
                textFormat: Text.PlainText
                font: NRType.callout
                color: Brand.primary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Rectangle {
                visible: root.entry.badge !== ""
                anchors.verticalCenter: typeText.verticalCenter
                implicitWidth: badgeText.implicitWidth + 12
                implicitHeight: badgeText.implicitHeight + 4
                radius: height / 2
                color: Brand.withOpacity(Brand.lime, 0.12)
                Text {
                    id: badgeText
                    objectName: "ledgerBadge"
                    anchors.centerIn: parent
                    text: root.entry.badge
                    textFormat: Text.PlainText
                    font.pixelSize: NRType.caption2Size
                    font.weight: Font.Bold
                    color: Brand.lime
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }

        // The remark, cut to the room the date leaves it, then the date.
        // Shown by the entry's texts, never by the children's `visible`: a
        // child reads false while any ancestor is hidden, so a line made in a
        // hidden page would stay hidden once the page shows.
        Row {
            visible: root.entry.remark !== "" || root.entry.date !== ""
            width: details.width
            spacing: 8
            Text {
                id: remark
                objectName: "ledgerRemark"
                visible: root.entry.remark !== ""
                width: Math.max(0, Math.min(implicitWidth, details.width - (root.entry.date !== "" ? date.implicitWidth + 8 : 0)))
                text: root.entry.remark
                textFormat: Text.PlainText
                maximumLineCount: 1
                elide: Text.ElideRight
                font: NRType.footnote
                color: Brand.secondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                id: date
                objectName: "ledgerDate"
                visible: root.entry.date !== ""
                text: root.entry.date
                textFormat: Text.PlainText
                font: NRType.footnote
                color: Brand.secondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }

    Rectangle {
        visible: root.divider
        anchors.bottom: parent.bottom
        width: parent.width
        // One whole pixel: the row's height is fractional, and a half-pixel
        // line there is snapped away.
        height: 1
        color: Brand.withOpacity(Brand.hairline, 0.4)
    }
}
