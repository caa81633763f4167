import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// The credits ledger: the balance, one page of entries and the page bar.
Item {
    id: page
    property AppState appState: App.appState
    property int pageSize: 20
    readonly property alias controller: ledger
    /// Hosts outside a navigation stack show "返回" and take `backClicked`.
    property alias backShown: header.backShown
    signal backClicked()

    LedgerController { id: ledger; appState: page.appState; pageSize: page.pageSize }
    Component.onCompleted: ledger.load()
    SectionRefresh { reloader: ledger; active: page.visible }

    AuroraBackground { anchors.fill: parent; spotlight: false }

    NRPageHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        title: "积分流水"
        stack: page.StackView.view
        onBackClicked: page.backClicked()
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

            // Summary card.
            Item {
                Layout.fillWidth: true
                implicitHeight: summaryRow.implicitHeight + 32
                NRGlassCard { anchors.fill: parent; radius: 20 }
                RowLayout {
                    id: summaryRow
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 20
                    // Each figure is read with its caption, once.
                    ColumnLayout {
                        spacing: 2
                        Text { text: "余额"; font: NRType.footnote; color: Brand.secondary; Accessible.ignored: true }
                        Text {
                            objectName: "ledgerBalance"
                            text: NRDesign.plainInteger(ledger.balance)
                            font.pixelSize: NRType.title3.pixelSize
                            font.weight: Font.Black
                            color: Brand.lime
                            Accessible.role: Accessible.StaticText
                            Accessible.name: "余额 " + text
                        }
                    }
                    ColumnLayout {
                        visible: ledger.frozen >= 1
                        spacing: 2
                        Text { text: "冻结"; font: NRType.footnote; color: Brand.secondary; Accessible.ignored: true }
                        Text {
                            text: NRDesign.plainInteger(ledger.frozen)
                            font.pixelSize: NRType.title3.pixelSize
                            font.weight: Font.Bold
                            color: Brand.primary
                            Accessible.role: Accessible.StaticText
                            Accessible.name: "冻结 " + text
                        }
                    }
                    Item { Layout.fillWidth: true }
                    Text {
                        objectName: "ledgerCount"
                        visible: text !== ""
                        text: ledger.countText
                        font: NRType.footnote
                        color: Brand.secondary
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }

            // List card.
            Item {
                Layout.fillWidth: true
                implicitHeight: listColumn.implicitHeight + 8
                NRGlassCard { anchors.fill: parent; radius: 20 }
                Column {
                    id: listColumn
                    x: 16
                    y: 4
                    width: parent.width - 32

                    BusyIndicator {
                        visible: ledger.loading
                        running: visible
                        anchors.horizontalCenter: parent.horizontalCenter
                        topPadding: 32
                        bottomPadding: 32
                    }
                    NRFailureText {
                        objectName: "ledgerError"
                        visible: !ledger.loading && ledger.error !== ""
                        width: parent.width
                        topPadding: 32
                        bottomPadding: 12
                        text: ledger.error
                    }
                    Item {
                        visible: !ledger.loading && ledger.error !== ""
                        width: parent.width
                        implicitHeight: ledgerRetry.implicitHeight + 32
                        NRRetryButton {
                            id: ledgerRetry
                            objectName: "ledgerRetry"
                            anchors.horizontalCenter: parent.horizontalCenter
                            onClicked: ledger.load()
                        }
                    }
                    Repeater {
                        model: !ledger.loading && ledger.error === "" ? ledger.rows : []
                        delegate: LedgerRow {
                            required property var modelData
                            required property int index
                            objectName: "ledgerRow"
                            width: listColumn.width
                            entry: modelData
                            divider: index < ledger.rows.length - 1
                        }
                    }
                    Column {
                        visible: !ledger.loading && ledger.error === "" && ledger.rows.length === 0
                        width: parent.width
                        topPadding: 32
                        bottomPadding: 32
                        spacing: 12
                        NRBubbleDissolve {
                            anchors.horizontalCenter: parent.horizontalCenter
                            systemImage: "list.bullet.rectangle"
                            size: 44
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: "暂无流水记录"
                            font: NRType.footnote
                            color: Brand.secondary
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                }
            }

            // Page bar.
            RowLayout {
                visible: ledger.pageCount > 1
                Layout.fillWidth: true
                spacing: 8
                LedgerPill {
                    title: "上一页"
                    symbol: "chevron.left"
                    enabled: ledger.page > 1
                    onClicked: ledger.goToPage(ledger.page - 1)
                }
                Item { Layout.fillWidth: true }
                Repeater {
                    model: ledger.pageNumbers
                    delegate: NRPressableButton {
                        id: numberButton
                        required property var modelData
                        readonly property bool current: Number(modelData) === Number(ledger.page)
                        implicitWidth: Math.max(34, numberText.implicitWidth + 16)
                        implicitHeight: 34
                        Accessible.role: Accessible.Button
                        Accessible.name: "第 " + modelData + " 页"
                        Accessible.selected: current
                        onClicked: ledger.goToPage(Number(modelData))
                        background: Rectangle {
                            radius: 12
                            color: numberButton.current ? Brand.lime : Brand.withOpacity(Brand.primary, 0.08)
                        }
                        contentItem: Item {
                            Text {
                                id: numberText
                                anchors.centerIn: parent
                                text: String(numberButton.modelData)
                                font.pixelSize: NRType.subheadlineSize + 2
                                font.weight: Font.DemiBold
                                color: numberButton.current ? Brand.acidInk : Brand.primary
                            }
                        }
                    }
                }
                Item { Layout.fillWidth: true }
                LedgerPill {
                    title: "下一页"
                    symbol: "chevron.right"
                    iconAfter: true
                    enabled: ledger.page < ledger.pageCount
                    onClicked: ledger.goToPage(ledger.page + 1)
                }
            }

            Item { implicitHeight: 0 }
        }
    }
}
