pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Sorvex

// The engine cards, with their prices once the price list is in.
ColumnLayout {
    id: root
    required property CreatePageController page
    spacing: 12
    Component.onCompleted: page.panels.loadPricing()

    NRSectionHeader { Layout.fillWidth: true; title: "引擎"; icon: "cpu" }
    Repeater {
        model: root.page.panels.engineCards
        delegate: CreateOptionCard {
            required property var modelData
            Layout.fillWidth: true
            iconName: modelData.icon
            title: modelData.label
            subtitle: modelData.description
            badge: modelData.ratioBadge
            price: modelData.costText
            selected: modelData.selected
            onClicked: root.page.panels.selectEngine(modelData.id)
        }
    }
}
