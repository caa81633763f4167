import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// The health of the service's engines as the service reports it: a summary
// card and one row per engine. Every visit asks afresh.
Item {
    id: page
    readonly property StackView stack: StackView.view
    readonly property alias store: statusStore
    readonly property color okGreen: "#34C759"
    readonly property color tertiary: Brand.withOpacity(Brand.secondary, 0.7)

    ServiceStatusStore { id: statusStore }
    Component.onCompleted: statusStore.startRefresh()

    AuroraBackground { anchors.fill: parent; spotlight: false }

    NRPageHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        title: "服务状态"
        stack: page.stack
        NRPressableButton {
            objectName: "statusRefreshButton"
            enabled: statusStore.phase !== ServiceStatusStore.Loading
            opacity: enabled ? 1 : 0.4
            implicitWidth: 32
            implicitHeight: 32
            Accessible.name: "刷新"
            onClicked: statusStore.startRefresh()
            contentItem: Item { NRIcon { anchors.centerIn: parent; name: "arrow.clockwise"; size: 16 } }
        }
    }

    ScrollView {
        id: scroller
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            x: 16
            width: scroller.availableWidth - 32
            spacing: 20

            Item { implicitHeight: 0 }

            // Asking.
            RowLayout {
                visible: statusStore.phase === ServiceStatusStore.Idle || statusStore.phase === ServiceStatusStore.Loading
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 32
                Layout.bottomMargin: 32
                spacing: 12
                BusyIndicator { implicitWidth: 20; implicitHeight: 20; running: parent.visible }
                Text { text: "正在巡检各引擎…"; font: NRType.callout; color: Brand.secondary }
            }

            // Failed.
            ColumnLayout {
                visible: statusStore.phase === ServiceStatusStore.Failed
                Layout.fillWidth: true
                Layout.topMargin: 32
                Layout.bottomMargin: 32
                spacing: 16
                NRIcon { Layout.alignment: Qt.AlignHCenter; name: "antenna.radiowaves.left.and.right.slash"; size: 30; color: Brand.secondary }
                Text {
                    objectName: "statusFailureText"
                    Layout.fillWidth: true
                    text: statusStore.message
                    textFormat: Text.PlainText
                    font: NRType.callout
                    color: Brand.secondary
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                }
                NRRetryButton {
                    objectName: "statusRetryButton"
                    Layout.alignment: Qt.AlignHCenter
                    onClicked: statusStore.startRefresh()
                }
            }

            // Loaded: the summary card.
            Item {
                visible: statusStore.phase === ServiceStatusStore.Loaded
                Layout.fillWidth: true
                implicitHeight: summary.implicitHeight + 28
                NRGlassCard { anchors.fill: parent; radius: 20 }
                RowLayout {
                    id: summary
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.leftMargin: 16
                    anchors.rightMargin: 16
                    spacing: 12
                    Item {
                        Layout.preferredWidth: 26
                        implicitHeight: 20
                        NRIcon {
                            anchors.centerIn: parent
                            name: statusStore.allFine ? "checkmark.circle.fill" : "exclamationmark.triangle.fill"
                            size: 20
                            color: statusStore.allFine ? page.okGreen : Brand.danger
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            objectName: "statusSummaryTitle"
                            text: statusStore.summaryTitle
                            textFormat: Text.PlainText
                            font.pixelSize: NRType.callout.pixelSize
                            font.weight: Font.DemiBold
                            color: Brand.primary
                        }
                        Text { text: statusStore.fetchedText; textFormat: Text.PlainText; font: NRType.footnote; color: Brand.secondary }
                    }
                }
            }

            // Loaded: the engines.
            ColumnLayout {
                visible: statusStore.phase === ServiceStatusStore.Loaded
                Layout.fillWidth: true
                spacing: 8
                Text {
                    Layout.leftMargin: 4
                    text: "引擎"
                    font.family: NRType.monoLabel.family
                    font.pixelSize: NRType.monoLabel.pixelSize
                    font.weight: NRType.monoLabel.weight
                    font.letterSpacing: NRType.monoTracking
                    font.capitalization: Font.AllUppercase
                    color: Brand.secondary
                }
                Item {
                    Layout.fillWidth: true
                    implicitHeight: engineColumn.implicitHeight
                    NRGlassCard { anchors.fill: parent; radius: 20 }
                    ColumnLayout {
                        id: engineColumn
                        anchors.left: parent.left
                        anchors.right: parent.right
                        spacing: 0
                        Repeater {
                            model: statusStore.engineRows
                            delegate: ColumnLayout {
                                required property var modelData
                                required property int index
                                Layout.fillWidth: true
                                spacing: 0
                                SettingsDivider { visible: index > 0 }
                                RowLayout {
                                    Layout.fillWidth: true
                                    Layout.leftMargin: 16
                                    Layout.rightMargin: 16
                                    Layout.topMargin: 14
                                    Layout.bottomMargin: 14
                                    spacing: 12
                                    Item {
                                        Layout.preferredWidth: 26
                                        implicitHeight: 10
                                        Rectangle {
                                            anchors.centerIn: parent
                                            width: 10; height: 10; radius: 5
                                            color: modelData.ok ? page.okGreen : Brand.danger
                                        }
                                    }
                                    ColumnLayout {
                                        Layout.fillWidth: true
                                        spacing: 2
                                        Text {
                                            Layout.fillWidth: true
                                            text: modelData.engine
                                            textFormat: Text.PlainText
                                            font.pixelSize: NRType.callout.pixelSize
                                            font.weight: Font.Medium
                                            color: Brand.primary
                                            elide: Text.ElideRight
                                        }
                                        Row {
                                            spacing: 8
                                            visible: modelData.latencyText !== "" || modelData.rateText !== ""
                                            Text { visible: text !== ""; text: modelData.latencyText; font: NRType.footnote; color: Brand.secondary }
                                            Text { visible: text !== ""; text: modelData.rateText; font: NRType.footnote; color: Brand.secondary }
                                        }
                                    }
                                    ColumnLayout {
                                        spacing: 2
                                        Text {
                                            Layout.alignment: Qt.AlignRight
                                            text: modelData.stateText
                                            font.pixelSize: NRType.footnote.pixelSize
                                            font.weight: Font.DemiBold
                                            color: modelData.ok ? page.okGreen : Brand.danger
                                        }
                                        Text {
                                            Layout.alignment: Qt.AlignRight
                                            visible: text !== ""
                                            text: modelData.checkedText
                                            font.pixelSize: NRType.caption2Size
                                            color: page.tertiary
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
            Item { implicitHeight: 16 }
        }
    }
}
