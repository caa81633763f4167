import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Shapes
import Sorvex

// The foot of the sidebar: who is signed in and the balance; opens the
// profile section.
Column {
    id: root
    spacing: 0

    Rectangle {
        x: 12
        width: root.width - 24
        height: 0.5
        color: Brand.hairline
    }
    AbstractButton {
        id: button
        width: root.width
        implicitHeight: row.implicitHeight + 24
        hoverEnabled: true
        Accessible.name: App.account.nameLine + "，" + App.account.secondLine
        onClicked: App.commands.openProfile()
        background: Rectangle {
            anchors.fill: parent
            anchors.margins: 4
            radius: 12
            visible: App.account.highlighted
            color: Brand.withOpacity(Brand.lime, 0.12)
        }
        contentItem: Item {
            Row {
                id: row
                x: 12
                width: parent.width - 24
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                NRAvatar {
                    anchors.verticalCenter: parent.verticalCenter
                    size: 28
                    initialPixelSize: 13
                    placeholderIconSize: 12
                    url: App.account.avatarUrl
                    initial: App.account.avatarInitial
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: row.width - 28 - 12 - 12 - chevron.width
                    spacing: 1
                    Text {
                        width: parent.width
                        text: App.account.nameLine
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: NRType.footnote.pixelSize
                        font.weight: Font.DemiBold
                        color: Brand.primary
                    }
                    Text {
                        width: parent.width
                        text: App.account.secondLine
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: NRType.caption2Size
                        color: Brand.secondary
                    }
                }
                // Drawn here: the icon set's "chevron.right" draws a circle.
                Shape {
                    id: chevron
                    anchors.verticalCenter: parent.verticalCenter
                    width: 6
                    height: 10
                    ShapePath {
                        strokeColor: Brand.withOpacity(Brand.primary, 0.4)
                        strokeWidth: 1.8
                        fillColor: "transparent"
                        capStyle: ShapePath.RoundCap
                        joinStyle: ShapePath.RoundJoin
                        PathSvg { path: "M 1 1 L 5 5 L 1 9" }
                    }
                }
            }
        }
    }
}
