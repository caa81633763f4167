pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Sorvex

// The industry presets; in industry mode a card leads back to general mode.
ColumnLayout {
    id: root
    required property CreatePageController page
    spacing: 12
    Component.onCompleted: page.industryMode.loadIndustries()

    NRSectionHeader { Layout.fillWidth: true; title: "行业方案"; icon: "square.grid.2x2"; hint: "选中即预选引擎与尺寸" }
    CreateOptionCard {
        Layout.fillWidth: true
        visible: root.page.industryMode.industryActive
        neutralIcon: true
        iconName: "arrow.uturn.backward"
        title: "通用模式"
        subtitle: "退出行业模式，已输入内容保留"
        onClicked: root.page.industryMode.exitIndustryFromPanel()
    }
    Text {
        Layout.fillWidth: true
        Layout.topMargin: 20
        Layout.bottomMargin: 20
        visible: root.page.industryMode.industryListText !== ""
        text: root.page.industryMode.industryListText
        font: NRType.footnote
        color: Brand.secondary
        horizontalAlignment: Text.AlignHCenter
    }
    Repeater {
        model: root.page.industryMode.industryCards
        delegate: CreateOptionCard {
            required property var modelData
            Layout.fillWidth: true
            iconName: "square.grid.2x2"
            title: modelData.name
            subtitle: modelData.subtitle
            trailingTop: modelData.engineLabel
            trailingBottom: modelData.templateText
            selected: modelData.current
            onClicked: root.page.industryMode.enterIndustry(modelData.slug)
        }
    }
}
