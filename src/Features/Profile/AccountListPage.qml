import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// The skeleton of the boards and orders pages: a spinner, the error, the row
// cards with a footer, or the empty state. Nothing on it changes anything.
Item {
    id: page
    property AppState appState: App.appState
    property alias kind: list.kind
    readonly property alias controller: list

    AccountListController { id: list; appState: page.appState }
    Component.onCompleted: list.load()
    SectionRefresh { reloader: list; active: page.visible }

    AuroraBackground { anchors.fill: parent; spotlight: false }

    NRPageHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        title: list.title
        stack: page.StackView.view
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
            spacing: 12

            Item { implicitHeight: 4 }

            BusyIndicator {
                visible: list.loading
                running: visible
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 80
            }
            NRFailureText {
                objectName: "listError"
                visible: !list.loading && list.error !== ""
                Layout.fillWidth: true
                Layout.topMargin: 80
                text: list.error
            }
            NRRetryButton {
                objectName: "listRetry"
                visible: !list.loading && list.error !== ""
                Layout.alignment: Qt.AlignHCenter
                onClicked: list.load()
            }
            Repeater {
                model: !list.loading && list.error === "" ? list.rows : []
                delegate: Item {
                    id: rowCard
                    required property var modelData
                    Layout.fillWidth: true
                    implicitHeight: rowLine.implicitHeight + 32
                    NRListCard { anchors.fill: parent; radius: 20 }
                    RowLayout {
                        id: rowLine
                        anchors.fill: parent
                        anchors.margins: 16
                        spacing: 12
                        Item {
                            implicitWidth: 26
                            implicitHeight: 20
                            NRIcon { anchors.centerIn: parent; name: list.rowIcon; size: 16; color: Brand.lime }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 3
                            Text {
                                Layout.fillWidth: true
                                elide: Text.ElideRight
                                text: rowCard.modelData.title
                                textFormat: Text.PlainText
                                font: NRType.callout
                                color: Brand.primary
                            }
                            // Boards: the update time.
                            Text {
                                visible: list.kind === "boards" && text !== ""
                                text: rowCard.modelData.detail
                                textFormat: Text.PlainText
                                font: NRType.footnote
                                color: Brand.secondary
                            }
                            // Orders: the channel, then "·" and the time when there is one.
                            Row {
                                visible: list.kind === "orders"
                                spacing: 8
                                Text {
                                    text: rowCard.modelData.channel
                                    textFormat: Text.PlainText
                                    font: NRType.footnote
                                    color: Brand.secondary
                                }
                                Text {
                                    visible: rowCard.modelData.date !== ""
                                    text: "·"
                                    font: NRType.footnote
                                    color: Brand.secondary
                                }
                                Text {
                                    visible: text !== ""
                                    text: rowCard.modelData.date
                                    textFormat: Text.PlainText
                                    font: NRType.footnote
                                    color: Brand.secondary
                                }
                            }
                        }
                        ColumnLayout {
                            visible: list.kind === "orders"
                            spacing: 3
                            Text {
                                Layout.alignment: Qt.AlignRight
                                text: rowCard.modelData.amount
                                font: NRType.headline
                                color: Brand.primary
                            }
                            Text {
                                Layout.alignment: Qt.AlignRight
                                text: rowCard.modelData.status
                                textFormat: Text.PlainText
                                font: NRType.footnote
                                color: rowCard.modelData.paid === true ? Brand.lime : Brand.secondary
                            }
                        }
                    }
                }
            }
            Text {
                visible: !list.loading && list.error === "" && list.rows.length > 0
                Layout.fillWidth: true
                Layout.topMargin: 8
                horizontalAlignment: Text.AlignHCenter
                text: list.footer
                font: NRType.footnote
                color: Brand.secondary
            }
            NREmptyState {
                visible: !list.loading && list.error === "" && list.rows.length === 0
                Layout.fillWidth: true
                icon: list.emptyIcon
                text: list.emptyText
                hint: list.emptyHint
            }
        }
    }
}
