pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// The create section: a glass tab switcher over the five creation pages. All
// pages are built once and kept; only the current tab's page is visible,
// takes clicks and is exposed to accessibility.
Item {
    id: hub
    required property var appState
    required property var draft
    required property var genStore
    required property var industryStore
    /// The shell's commands, for the image page's pending "focus the prompt" request.
    property var commands: null

    CreateHubController { id: hubController; appState: hub.appState }

    AuroraBackground { id: aurora; anchors.fill: parent; spotlight: true }
    property Item nrBackdrop: auroraBackdrop
    NRBackdrop { id: auroraBackdrop; sourceItem: aurora }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: !hubController.showLedger

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.topMargin: 2
            Item { Layout.fillWidth: true }
            NRCreditsPill {
                visible: hub.appState && hub.appState.credits !== null
                balance: visible ? hub.appState.credits.balance : 0
                onClicked: hubController.showLedger = true
            }
        }

        CreateHubSwitcher {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 4
            controller: hubController
        }

        Item {
            id: pages
            Layout.fillWidth: true
            Layout.fillHeight: true

            CreatePage {
                anchors.fill: parent
                readonly property bool current: hubController.currentIndex === 0
                opacity: current ? 1 : 0
                enabled: current
                visible: opacity > 0
                Accessible.ignored: !current
                Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
                appState: hub.appState
                draft: hub.draft
                genStore: hub.genStore
                industryStore: hub.industryStore
                commands: hub.commands
            }

            Repeater {
                model: hubController.tabs.slice(1)
                delegate: Loader {
                    required property var modelData
                    required property int index
                    readonly property bool current: hubController.currentIndex === index + 1
                    anchors.fill: parent
                    opacity: current ? 1 : 0
                    enabled: current
                    visible: opacity > 0
                    Accessible.ignored: !current
                    Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
                    active: modelData.page !== ""
                    source: modelData.page
                }
            }
        }
    }

    CreateLedgerPage {
        anchors.fill: parent
        visible: hubController.showLedger
        page: hubController.pageIfBuilt("Features/Profile/LedgerView.qml")
        onBack: hubController.showLedger = false
    }
}
