pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// The hub's header card: the five tab buttons and, on the works tab, the
// works filter under a hairline.
Item {
    id: root
    required property CreateHubController controller
    implicitHeight: column.implicitHeight + 12

    NRGlassCard { anchors.fill: parent; radius: 28 }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 6
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            spacing: 4
            Repeater {
                model: root.controller.tabs
                delegate: CreateTabButton {
                    required property var modelData
                    required property int index
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    title: modelData.label
                    iconName: modelData.icon
                    selected: root.controller.currentIndex === index
                    onClicked: root.controller.selectTab(index)
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.preferredHeight: 0.5
            color: Brand.hairline
            visible: root.controller.worksShown
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 4
            spacing: 4
            visible: root.controller.worksShown
            Repeater {
                model: root.controller.worksTabs
                delegate: NRPressableButton {
                    id: filterButton
                    required property var modelData
                    readonly property bool selected: root.controller.worksTab === modelData.key
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    implicitHeight: filterRow.implicitHeight + 16
                    Accessible.name: modelData.label
                    Accessible.selected: selected
                    onClicked: root.controller.worksTab = modelData.key
                    background: Rectangle {
                        radius: height / 2
                        color: filterButton.selected ? Brand.withOpacity(Brand.primary, 0.12) : "transparent"
                    }
                    contentItem: Item {
                        Row {
                            id: filterRow
                            anchors.centerIn: parent
                            spacing: 6
                            NRIcon {
                                name: filterButton.modelData.icon
                                size: NRType.smallIconSize
                                color: filterButton.selected ? Brand.primary : Brand.secondary
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Text {
                                text: filterButton.modelData.label
                                font: NRType.withWeight(NRType.footnote, Font.DemiBold)
                                color: filterButton.selected ? Brand.primary : Brand.secondary
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                    }
                }
            }
        }
    }
}
