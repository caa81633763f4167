import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// What a conversation without messages shows: the greeting, four quick
// actions in two columns, and the starter questions one under the other.
// Every tap goes to the page controller.
Column {
    id: root
    required property CopilotPageController controller
    spacing: 20

    // Greeting.
    Row {
        spacing: 12
        Rectangle {
            width: 64
            height: 64
            radius: 32
            color: Brand.withOpacity(Brand.lime, 0.15)
            border.color: Brand.withOpacity(Brand.lime, 0.35)
            border.width: 1
            NREmoji {
                anchors.centerIn: parent
                emoji: "🦉"
                size: 40
                color: Brand.lime
            }
        }
        Item {
            objectName: "greeting"
            width: Math.min(greetingText.implicitWidth, root.width - 76 - 28) + 28
            height: greetingText.height + 24
            CopilotBubbleShape {
                anchors.fill: parent
                color: Brand.withOpacity(Brand.primary, 0.08)
                topLeft: 6
                bottomRight: 18
            }
            Text {
                id: greetingText
                x: 14
                y: 12
                width: Math.min(implicitWidth, root.width - 76 - 28)
                text: NRDesign.drawableText("你好呀，我是阿澜 🦉 想画点什么、做部漫剧，还是随便逛逛？说一句我就开工～")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: NRType.callout
                lineHeightMode: Text.FixedHeight
                lineHeight: NRType.callout.pixelSize + 3
                color: Brand.primary
            }
        }
    }

    // Quick actions.
    GridLayout {
        width: root.width
        columns: 2
        columnSpacing: 12
        rowSpacing: 12
        Repeater {
            model: root.controller.emptyState.quickActions
            delegate: NRPressableButton {
                id: tile
                required property var modelData
                objectName: "quickAction-" + modelData.op
                Layout.fillWidth: true
                Layout.minimumWidth: 10
                Layout.preferredWidth: 10
                implicitHeight: Math.max(44, tileColumn.implicitHeight + 24)
                Accessible.name: modelData.title
                onClicked: root.controller.emptyState.quickAction(modelData.op)
                contentItem: Item {
                    NRGlassCard { anchors.fill: parent; radius: 20 }
                    Column {
                        id: tileColumn
                        x: 12
                        y: 12
                        spacing: 8
                        Rectangle {
                            width: 36
                            height: 36
                            radius: 12
                            color: Brand.lime
                            NRIcon { anchors.centerIn: parent; name: tile.modelData.icon; size: 17; color: Brand.acidInk }
                        }
                        Column {
                            spacing: 2
                            Text {
                                text: tile.modelData.title
                                textFormat: Text.PlainText
                                font.pixelSize: NRType.callout.pixelSize
                                font.weight: Font.DemiBold
                                color: Brand.primary
                            }
                            Text {
                                text: tile.modelData.subtitle
                                textFormat: Text.PlainText
                                font.pixelSize: 12
                                color: Brand.secondary
                            }
                        }
                    }
                }
            }
        }
    }

    // Starters.
    Column {
        spacing: 8
        Text {
            text: "试试这样问"
            textFormat: Text.PlainText
            font.family: NRType.monoLabel.family
            font.pixelSize: NRType.monoLabel.pixelSize
            font.weight: NRType.monoLabel.weight
            font.letterSpacing: NRType.monoTracking
            font.capitalization: Font.AllUppercase
            color: Brand.secondary
        }
        Repeater {
            model: root.controller.emptyState.starters
            delegate: NRPressableButton {
                id: chip
                required property string modelData
                required property int index
                objectName: "starter-" + index
                implicitWidth: chipText.implicitWidth + 24
                implicitHeight: Math.max(36, chipText.implicitHeight + 20)
                Accessible.name: modelData
                onClicked: root.controller.composer.sendText(modelData)
                contentItem: Rectangle {
                    radius: height / 2
                    color: Brand.withOpacity(Brand.primary, 0.06)
                    border.color: Brand.withOpacity(Brand.primary, 0.15)
                    border.width: 1
                    Text {
                        id: chipText
                        anchors.centerIn: parent
                        text: chip.modelData
                        textFormat: Text.PlainText
                        font: NRType.footnote
                        color: Brand.primary
                    }
                }
            }
        }
    }
}
