import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// The image count (1 to 4) and, for accounts with a phone, the badge switch.
ColumnLayout {
    id: root
    required property CreatePageController page
    required property var draft
    spacing: 12

    NRSectionHeader { Layout.fillWidth: true; title: "数量与选项"; icon: "slider.horizontal.3" }
    Item {
        Layout.fillWidth: true
        implicitHeight: card.implicitHeight
        NRGlassCard { anchors.fill: parent; radius: 20 }
        ColumnLayout {
            id: card
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            spacing: 0
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 12
                Layout.bottomMargin: 12
                Text { text: "生成张数"; font: NRType.callout; color: Brand.primary }
                Item { Layout.fillWidth: true }
                Text { text: root.page.submitFlow.countTitle; font: NRType.callout; color: Brand.secondary }
                SpinBox {
                    from: 1
                    to: 4
                    value: root.draft ? root.draft.n : 1
                    editable: false
                    Accessible.name: "生成张数"
                    onValueModified: root.page.panels.setCount(value)
                }
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 0.5
                color: Brand.hairline
                visible: root.page.panels.showWatermarkSwitch
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 12
                Layout.bottomMargin: 12
                visible: root.page.panels.showWatermarkSwitch
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Text { text: "关闭「AI生成」徽章"; font: NRType.callout; color: Brand.primary }
                    Text { text: "元数据隐式标识始终保留"; font: NRType.footnote; color: Brand.secondary }
                }
                Item { Layout.fillWidth: true }
                NRSwitch {
                    on: root.draft ? root.draft.watermarkOff : false
                    Accessible.name: "关闭「AI生成」徽章"
                    onSwitched: value => root.page.panels.setWatermarkOff(value)
                }
            }
        }
    }
}
