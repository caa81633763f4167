import QtQuick
import QtQuick.Layouts
import Sorvex

// A sample prompt on the empty stage; with a handler a click hands it over.
NRPressableButton {
    id: root
    property string spell
    property bool handled: false
    enabled: handled
    Accessible.name: handled ? "点我填入灵感咒语" : "灵感咒语示例"
    implicitHeight: row.implicitHeight + 24
    background: Rectangle {
        radius: 16
        color: Brand.stageFill
        border.width: 1
        border.color: Brand.stageStroke
        antialiasing: true
    }
    contentItem: Item {
        RowLayout {
            id: row
            anchors.fill: parent
            anchors.margins: 12
            spacing: 12
            Rectangle {
                Layout.fillHeight: true
                Layout.preferredWidth: 3
                radius: 1.5
                color: Brand.withOpacity(Brand.stageAccent, 0.8)
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Text {
                    text: root.handled ? "灵感一句 · 点我填入" : "灵感一句"
                    textFormat: Text.PlainText
                    font.family: NRType.monoLabel.family
                    font.pixelSize: NRType.monoLabel.pixelSize
                    font.weight: NRType.monoLabel.weight
                    font.letterSpacing: NRType.monoTracking
                    color: Brand.withOpacity(Brand.stageAccent, 0.7)
                }
                Text {
                    Layout.fillWidth: true
                    text: root.spell
                    textFormat: Text.PlainText
                    font: NRType.footnote
                    color: Brand.stageText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                }
            }
            Item {
                Layout.preferredWidth: 52
                Layout.preferredHeight: 52
                enabled: false
                RoundedClip {
                    anchors.fill: parent
                    radius: 12
                    PlaceholderArt { anchors.fill: parent; prompt: root.spell }
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 12
                    color: "transparent"
                    border.width: 1
                    border.color: Brand.onDarkStroke
                    antialiasing: true
                }
            }
        }
    }
}
