import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// The industry mode chip: opens the industry panel; its cross leaves the mode.
Rectangle {
    id: root
    required property CreatePageController page
    implicitWidth: row.implicitWidth + 12
    implicitHeight: 44
    radius: height / 2
    color: Brand.withOpacity(Brand.lime, 0.14)
    border.width: 1
    border.color: Brand.withOpacity(Brand.lime, 0.4)
    antialiasing: true

    Row {
        id: row
        x: 12
        height: parent.height
        spacing: 4
        AbstractButton {
            objectName: "industryChipButton"
            height: parent.height
            implicitWidth: mainRow.implicitWidth
            Accessible.name: root.page.industryMode.industryChipAccessibleName
            onClicked: root.page.panels.openPanel("industry")
            contentItem: Item {
                Row {
                    id: mainRow
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    Rectangle { width: 6; height: 6; radius: 3; color: Brand.lime; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        text: "行业模式"
                        font.family: NRType.monoLabel.family
                        font.pixelSize: NRType.monoLabel.pixelSize
                        font.weight: NRType.monoLabel.weight
                        font.letterSpacing: NRType.monoTracking
                        color: Brand.lime
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        text: root.page.industryMode.industryName
                        textFormat: Text.PlainText
                        font: NRType.withWeight(NRType.footnote, Font.DemiBold)
                        color: Brand.primary
                        maximumLineCount: 1
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
        }
        AbstractButton {
            width: 44
            height: 44
            Accessible.name: "退出行业模式，回到通用模式"
            onClicked: root.page.industryMode.exitIndustry()
            containmentMask: NRCapsuleMask { width: 44; height: 44 }
            contentItem: Item {
                Rectangle {
                    anchors.centerIn: parent
                    width: 22; height: 22; radius: 11
                    color: Brand.withOpacity(Brand.primary, 0.08)
                    NRIcon { anchors.centerIn: parent; name: "xmark"; size: 9; color: Brand.secondary }
                }
            }
        }
    }
}
