pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// Ratio and clarity chips (size chips on gpt-image-2.5) and the output size.
ColumnLayout {
    id: root
    required property CreatePageController page
    required property var draft
    spacing: 12

    NRSectionHeader { Layout.fillWidth: true; title: "尺寸"; icon: "aspectratio" }
    Flow {
        Layout.fillWidth: true
        visible: root.page.panels.usesSizeList
        spacing: 8
        Repeater {
            model: root.page.panels.sizeOptions
            delegate: NRChip {
                required property var modelData
                title: modelData.title
                selected: modelData.selected
                onClicked: root.page.panels.selectSize(modelData.id)
            }
        }
    }
    Flickable {
        Layout.fillWidth: true
        visible: !root.page.panels.usesSizeList
        implicitHeight: ratioRow.implicitHeight
        contentWidth: ratioRow.implicitWidth
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Row {
            id: ratioRow
            spacing: 8
            Repeater {
                model: root.page.panels.ratioOptions
                delegate: NRChip {
                    required property string modelData
                    title: modelData
                    selected: root.draft && root.draft.selectedRatio === modelData
                    onClicked: root.page.panels.selectRatio(modelData)
                }
            }
        }
    }
    Row {
        visible: !root.page.panels.usesSizeList
        spacing: 8
        Repeater {
            model: root.page.panels.clarityOptions
            delegate: NRChip {
                required property string modelData
                title: modelData
                selected: root.draft && root.draft.selectedClarity === modelData
                onClicked: root.page.panels.selectClarity(modelData)
            }
        }
    }
    Text {
        text: root.page.panels.outputSizeText
        font.family: NRType.monoLabel.family
        font.pixelSize: NRType.monoLabel.pixelSize
        font.weight: NRType.monoLabel.weight
        font.letterSpacing: NRType.monoTracking
        font.capitalization: Font.AllUppercase
        color: Brand.secondary
    }
}
