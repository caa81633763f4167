import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// The account hub: the list column (the user, balance and referral cards and
// the groups of rows) beside the detail pane, whose stack is built anew with
// the chosen route's page each time the route changes.
Item {
    id: hub
    property AppState appState: App.appState
    /// A launch switch's page name ("ledger", "status" …); chosen before the
    /// start task so that it is kept.
    property string startPage: ""
    readonly property alias controller: profile
    readonly property alias detailStack: stack

    ProfileController { id: profile; appState: hub.appState }

    Component.onCompleted: {
        const chosen = profile.routeForPage(startPage)
        if (chosen !== "")
            profile.select(chosen)
        profile.start()
    }

    AuroraBackground { anchors.fill: parent; spotlight: false }

    // List column ---------------------------------------------------------------
    ScrollView {
        id: listColumn
        objectName: "profileList"
        width: 340
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        contentWidth: availableWidth
        clip: true
        ScrollBar.vertical.policy: ScrollBar.AsNeeded

        ColumnLayout {
            x: 16
            width: listColumn.availableWidth - 32
            spacing: 16

            Item { implicitHeight: 0 }

            Text {
                text: "我的"
                font: NRType.headline
                color: Brand.primary
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }

            // User card.
            NRHoverLift {
                Layout.fillWidth: true
                implicitHeight: userCard.implicitHeight
                NRPressableButton {
                    id: userCard
                    objectName: "userCard"
                    width: parent.width
                    implicitHeight: userRow.implicitHeight + 32
                    Accessible.role: Accessible.Button
                    Accessible.name: profile.nameLine
                    onClicked: profile.select("个人资料")
                    background: NRGlassCard { radius: 20 }
                    contentItem: Item {
                        RowLayout {
                            id: userRow
                            anchors.fill: parent
                            anchors.margins: 16
                            spacing: 16
                            NRAvatar {
                                url: profile.avatarUrl
                                initial: profile.avatarInitial
                            }
                            ColumnLayout {
                                spacing: 4
                                Layout.fillWidth: true
                                Text {
                                    Layout.fillWidth: true
                                    text: profile.nameLine
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    font.pixelSize: NRType.title3.pixelSize
                                    font.weight: Font.Bold
                                    color: Brand.primary
                                }
                                RowLayout {
                                    spacing: 8
                                    visible: profile.handleLine !== "" || profile.demoMode
                                    Text {
                                        visible: profile.handleLine !== ""
                                        text: profile.handleLine
                                        textFormat: Text.PlainText
                                        font.family: NRType.monoLabel.family
                                        font.pixelSize: NRType.monoLabel.pixelSize
                                        font.weight: NRType.monoLabel.weight
                                        font.letterSpacing: NRType.monoTracking
                                        color: Brand.secondary
                                    }
                                    Rectangle {
                                        visible: profile.demoMode
                                        implicitWidth: demoBadge.implicitWidth + 12
                                        implicitHeight: demoBadge.implicitHeight + 4
                                        radius: height / 2
                                        color: Brand.lime
                                        Text {
                                            id: demoBadge
                                            anchors.centerIn: parent
                                            text: "演示"
                                            font.pixelSize: NRType.caption2Size
                                            font.weight: Font.Bold
                                            color: Brand.acidInk
                                        }
                                    }
                                }
                            }
                            NRIcon { name: "chevron.right"; size: 11; color: Brand.withOpacity(Brand.primary, 0.35) }
                        }
                    }
                }
            }

            // Balance card.
            NRHoverLift {
                Layout.fillWidth: true
                implicitHeight: balanceCard.implicitHeight
                NRPressableButton {
                    id: balanceCard
                    objectName: "balanceCard"
                    width: parent.width
                    implicitHeight: balanceRow.implicitHeight + 28
                    Accessible.role: Accessible.Button
                    Accessible.name: "积分余额 " + profile.balance + " 积分"
                    onClicked: profile.select("积分流水")
                    background: NRGlassCard { radius: 20 }
                    contentItem: Item {
                        RowLayout {
                            id: balanceRow
                            anchors.fill: parent
                            anchors.leftMargin: 16
                            anchors.rightMargin: 16
                            anchors.topMargin: 14
                            anchors.bottomMargin: 14
                            spacing: 12
                            ColumnLayout {
                                spacing: 2
                                Text {
                                    text: "积分余额"
                                    font.family: NRType.monoLabel.family
                                    font.pixelSize: NRType.monoLabel.pixelSize
                                    font.weight: NRType.monoLabel.weight
                                    font.letterSpacing: NRType.monoTracking
                                    color: Brand.secondary
                                }
                                Row {
                                    spacing: 6
                                    NRCountUpText {
                                        id: balanceFigure
                                        value: profile.balance
                                        font.pixelSize: 24
                                        font.weight: Font.DemiBold
                                        color: Brand.lime
                                    }
                                    Text {
                                        anchors.baseline: balanceFigure.baseline
                                        text: "积分"
                                        font: NRType.footnote
                                        color: Brand.secondary
                                    }
                                    Text {
                                        anchors.baseline: balanceFigure.baseline
                                        visible: profile.frozenNote !== ""
                                        text: profile.frozenNote
                                        font: NRType.footnote
                                        color: Brand.secondary
                                    }
                                }
                            }
                            Item { Layout.fillWidth: true }
                            Text {
                                text: "流水 ›"
                                font.pixelSize: NRType.footnote.pixelSize
                                font.weight: Font.Medium
                                color: Brand.secondary
                            }
                        }
                    }
                }
            }

            // Referral card.
            Item {
                Layout.fillWidth: true
                implicitHeight: referralRow.implicitHeight + 28
                NRGlassCard { anchors.fill: parent; radius: 20 }
                RowLayout {
                    id: referralRow
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 16
                    anchors.topMargin: 14
                    anchors.bottomMargin: 14
                    spacing: 12
                    Item {
                        implicitWidth: 26
                        implicitHeight: 20
                        NRIcon { anchors.centerIn: parent; name: "gift.fill"; size: 16; color: Brand.lime }
                    }
                    ColumnLayout {
                        visible: profile.referralCode !== ""
                        spacing: 2
                        Layout.fillWidth: true
                        TextEdit {
                            objectName: "referralCode"
                            text: profile.referralCode
                            textFormat: TextEdit.PlainText
                            readOnly: true
                            selectByMouse: true
                            font.family: "monospace"
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                            color: Brand.primary
                            selectionColor: Brand.withOpacity(Brand.lime, 0.4)
                        }
                        Text {
                            Layout.fillWidth: true
                            text: profile.referralLine
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: NRType.caption2Size
                            color: Brand.secondary
                        }
                    }
                    NRPressableButton {
                        id: copyButton
                        objectName: "copyButton"
                        visible: profile.referralCode !== ""
                        implicitWidth: copyRow.implicitWidth + 24
                        implicitHeight: copyRow.implicitHeight + 14
                        Accessible.role: Accessible.Button
                        Accessible.name: profile.copied ? "已复制" : "复制"
                        onClicked: profile.copyCode()
                        background: Rectangle { radius: height / 2; color: Brand.lime }
                        contentItem: Item {
                            Row {
                                id: copyRow
                                anchors.centerIn: parent
                                spacing: 4
                                NRIcon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: profile.copied ? "checkmark" : "doc.on.doc"
                                    size: 11
                                    color: Brand.acidInk
                                }
                                Text {
                                    text: profile.copied ? "已复制" : "复制"
                                    font.pixelSize: NRType.captionSize
                                    font.weight: Font.Bold
                                    color: Brand.acidInk
                                }
                            }
                        }
                    }
                    Text {
                        objectName: "referralStatus"
                        visible: profile.referralCode === ""
                        Layout.fillWidth: true
                        text: profile.referralLine
                        textFormat: Text.PlainText
                        font: NRType.footnote
                        color: Brand.secondary
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    NRRetryButton {
                        objectName: "referralRetry"
                        visible: profile.referralFailed
                        onClicked: profile.retryReferral()
                    }
                }
            }

            Repeater {
                model: profile.groups
                delegate: ProfileNavGroup {
                    required property var modelData
                    Layout.fillWidth: true
                    Layout.bottomMargin: 24 - 16
                    title: modelData.title
                    rows: modelData.rows
                    selection: profile.route
                    onChosen: route => profile.select(route)
                }
            }

            Item { implicitHeight: 0 }
        }
    }

    Rectangle {
        id: hairline
        anchors.left: listColumn.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 0.5
        color: Brand.hairline
    }

    // Detail pane ---------------------------------------------------------------
    Item {
        id: detail
        anchors.left: hairline.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom

        Column {
            id: welcome
            objectName: "profileWelcome"
            visible: profile.route === ""
            anchors.centerIn: parent
            spacing: 16
            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 96
                height: 96
                NRBrandHalo { anchors.centerIn: parent; breathe: welcome.visible }
                NRLogoMark { anchors.centerIn: parent; size: 64 }
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "从左侧选择一项"
                font: NRType.callout
                color: Brand.secondary
            }
        }

        StackView {
            id: stack
            objectName: "profileDetail"
            anchors.fill: parent
            visible: profile.route !== ""
        }
    }

    // A new route discards the stack and builds its page anew.
    function showDestination() {
        const target = profile.destination
        if (target === null) {
            stack.clear(StackView.Immediate)
            return
        }
        stack.replace(null, target.file, Object.assign({ appState: hub.appState }, target.properties),
                      StackView.Immediate)
        // The status page opens over the settings page when launched so.
        if (startPage === "status" && target.title === "设置" && stack.depth === 1) {
            stack.push(PageRoutes.url(PageRoutes.ServiceStatus), {}, StackView.Immediate)
            startPage = ""
        }
    }
    Connections {
        target: profile
        function onRouteChanged() { hub.showDestination() }
    }
}
