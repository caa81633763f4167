import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// The polish while the service is still writing: the text grows in place.
ScrollView {
    id: root
    property string streamedText
    contentWidth: availableWidth
    ScrollBar.vertical.policy: ScrollBar.AsNeeded

    ColumnLayout {
        x: 16; y: 16
        width: root.availableWidth - 32
        spacing: 20

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            PolishBadge { text: "AI 优化中" }
            Item { Layout.fillWidth: true }
            BusyIndicator {
                running: root.visible
                implicitWidth: 20; implicitHeight: 20
                palette.dark: Brand.lime
                Accessible.name: "AI 优化中"
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 8
            PolishCaption { text: "优化后咒语 · 生成中" }
            Item {
                Layout.fillWidth: true
                implicitHeight: streamText.implicitHeight + 24
                Rectangle {
                    anchors.fill: parent
                    radius: 16
                    antialiasing: true
                    color: Brand.withOpacity(Brand.primary, 0.05)
                }
                Text {
                    id: streamText
                    x: 12; y: 12
                    width: parent.width - 24
                    readonly property bool waiting: root.streamedText.length === 0
                    text: waiting ? "正在理解你的咒语…" : root.streamedText + "▍"
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: NRType.callout
                    lineHeightMode: Text.FixedHeight
                    lineHeight: NRType.callout.pixelSize + 3 + 5
                    color: waiting ? Brand.secondary : Brand.primary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
        Item { implicitHeight: 16 }
    }
}
