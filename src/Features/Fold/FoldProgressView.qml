import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// The page of one fold project: its status card and progress bar, the draft
// or failed card with the one resume, the grid of panel tiles and the way to
// the finished leaflet. It shows the store's open project live, opens it
// while it is on top of its stack and closes it when covered or left.
Item {
    id: root
    objectName: "foldProjectPage"
    required property string projectID
    property var store: App.foldStore
    signal back()

    // On screen and on top: a page covered by the result page counts as gone.
    readonly property bool onTop: root.StackView.view
                                  ? root.StackView.status === StackView.Active
                                    || root.StackView.status === StackView.Activating
                                  : true

    FoldProgressController {
        id: controller
        objectName: "foldProgressController"
        store: root.store
        projectID: root.projectID
        active: root.visible && root.onTop
        onResultRequested: {
            const stack = root.StackView.view
            if (stack)
                stack.push(resultPage, { projectValue: controller.resultProject })
        }
    }

    Component {
        id: resultPage
        FoldResultView {
            onBack: {
                StackView.view.pop()
                controller.resultClosed()
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        NRPageHeader {
            Layout.fillWidth: true
            title: controller.title
            backShown: true
            onBackClicked: root.back()
        }

        Flickable {
            id: scroll
            objectName: "foldProgressScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: width
            contentHeight: page.implicitHeight + 32
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar { }

            NRContentWidth {
                id: page
                x: 16
                y: 16
                width: scroll.width - 32
                maxWidth: 760

                ColumnLayout {
                    width: parent.width
                    spacing: 16

                    // Loading.
                    Item {
                        objectName: "foldProgressLoading"
                        visible: controller.state === FoldProgressController.Loading
                        Layout.fillWidth: true
                        implicitHeight: 120 + loadingSpinner.implicitHeight
                        BusyIndicator {
                            id: loadingSpinner
                            y: 120
                            anchors.horizontalCenter: parent.horizontalCenter
                            running: parent.visible
                            palette.dark: Brand.lime
                            Accessible.name: "加载中"
                        }
                    }

                    // Failure.
                    Column {
                        objectName: "foldProgressFailed"
                        visible: controller.state === FoldProgressController.Failed
                        Layout.fillWidth: true
                        Layout.topMargin: 120
                        spacing: 12
                        Text {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: "项目加载失败"
                            font: NRType.footnote
                            color: Brand.danger
                        }
                        NRPressableButton {
                            objectName: "foldProgressReload"
                            anchors.horizontalCenter: parent.horizontalCenter
                            Accessible.name: "重新加载"
                            onClicked: controller.reload()
                            background: Item { }
                            contentItem: Text {
                                text: "重新加载"
                                font: NRType.withWeight(NRType.footnote, Font.DemiBold)
                                color: Brand.lime
                            }
                        }
                    }

                    // Status card.
                    Item {
                        objectName: "foldStatusCard"
                        visible: controller.state === FoldProgressController.Shown
                        Layout.fillWidth: true
                        implicitHeight: statusColumn.implicitHeight + 32
                        NRGlassCard { anchors.fill: parent; radius: 20 }
                        ColumnLayout {
                            id: statusColumn
                            x: 16
                            y: 16
                            width: parent.width - 32
                            spacing: 12
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 8
                                NRIcon { name: "rectangle.split.3x1"; size: 15; color: Brand.lime }
                                Text {
                                    text: controller.statusLabel
                                    textFormat: Text.PlainText
                                    font: NRType.withWeight(NRType.callout, Font.DemiBold)
                                    color: Brand.primary
                                }
                                Text { text: "·"; font: NRType.footnote; color: Brand.secondary }
                                Text {
                                    Layout.fillWidth: true
                                    text: controller.modeLine
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    font: NRType.footnote
                                    color: Brand.secondary
                                }
                                BusyIndicator {
                                    objectName: "foldStatusSpinner"
                                    visible: controller.busy
                                    running: visible
                                    implicitWidth: 18
                                    implicitHeight: 18
                                    palette.dark: Brand.lime
                                }
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 4
                                Item {
                                    id: bar
                                    objectName: "foldProgressBar"
                                    Layout.fillWidth: true
                                    implicitHeight: 6
                                    Accessible.role: Accessible.ProgressBar
                                    Accessible.name: controller.progressText
                                    Rectangle {
                                        anchors.fill: parent
                                        radius: 3
                                        color: Brand.withOpacity(Brand.primary, 0.08)
                                    }
                                    Rectangle {
                                        width: bar.width * controller.progress
                                        height: parent.height
                                        radius: 3
                                        color: Brand.lime
                                        visible: width > 0
                                    }
                                }
                                Text {
                                    objectName: "foldProgressText"
                                    text: controller.progressText
                                    font.pixelSize: 11
                                    color: Brand.secondary
                                }
                            }
                            Text {
                                visible: controller.busy
                                Layout.fillWidth: true
                                wrapMode: Text.Wrap
                                text: "逐面顺序出图，通常需要几分钟，可先去忙别的，回来再看"
                                font.pixelSize: 11
                                color: Brand.withOpacity(Brand.primary, 0.35)
                            }
                        }
                    }

                    // Draft card.
                    Item {
                        objectName: "foldDraftCard"
                        visible: controller.state === FoldProgressController.Shown && controller.showDraftCard
                        Layout.fillWidth: true
                        implicitHeight: draftColumn.implicitHeight + 32
                        NRGlassCard { anchors.fill: parent; radius: 20 }
                        ColumnLayout {
                            id: draftColumn
                            x: 16
                            y: 16
                            width: parent.width - 32
                            spacing: 12
                            RowLayout {
                                spacing: 6
                                NRIcon { name: "pause.circle.fill"; size: 16; color: "#ff9500" }
                                Text {
                                    text: "版面文案已就绪，尚未开始渲染"
                                    font: NRType.withWeight(NRType.callout, Font.DemiBold)
                                    color: "#ff9500"
                                }
                            }
                            Text {
                                Layout.fillWidth: true
                                wrapMode: Text.Wrap
                                text: "余额不足时项目会保留为草稿。充值后点「续跑渲染」即可继续，文案不会丢失。"
                                font: NRType.footnote
                                color: Brand.secondary
                            }
                            RowLayout {
                                spacing: 12
                                NRPressableButton {
                                    id: draftRecharge
                                    objectName: "foldDraftRecharge"
                                    Accessible.name: "去充值"
                                    leftPadding: 12; rightPadding: 12; topPadding: 10; bottomPadding: 10
                                    containmentMask: NRCapsuleMask { width: draftRecharge.width; height: draftRecharge.height }
                                    onClicked: controller.openRecharge()
                                    background: Rectangle {
                                        radius: height / 2
                                        color: Brand.lime
                                        NRAcidGloss { anchors.fill: parent }
                                    }
                                    contentItem: Text {
                                        text: "去充值"
                                        font: NRType.withWeight(NRType.footnote, Font.DemiBold)
                                        color: Brand.acidInk
                                    }
                                }
                                NRPressableButton {
                                    id: draftResume
                                    objectName: "foldDraftResume"
                                    Accessible.name: controller.draftResumeTitle
                                    enabled: !controller.resuming
                                    leftPadding: 12; rightPadding: 12; topPadding: 10; bottomPadding: 10
                                    containmentMask: draftCapsule.hitShape
                                    onClicked: controller.resume()
                                    background: NRGlassCapsule { id: draftCapsule }
                                    contentItem: Row {
                                        spacing: 4
                                        BusyIndicator {
                                            visible: controller.resuming
                                            running: visible
                                            width: 14; height: 14
                                            anchors.verticalCenter: parent.verticalCenter
                                        }
                                        Text {
                                            text: controller.draftResumeTitle
                                            font: NRType.withWeight(NRType.footnote, Font.DemiBold)
                                            color: Brand.primary
                                            anchors.verticalCenter: parent.verticalCenter
                                        }
                                    }
                                }
                            }
                        }
                    }

                    // Failed card.
                    Item {
                        objectName: "foldFailedCard"
                        visible: controller.state === FoldProgressController.Shown && controller.showFailedCard
                        Layout.fillWidth: true
                        implicitHeight: failedColumn.implicitHeight + 32
                        NRGlassCard { anchors.fill: parent; radius: 20 }
                        ColumnLayout {
                            id: failedColumn
                            x: 16
                            y: 16
                            width: parent.width - 32
                            spacing: 12
                            RowLayout {
                                spacing: 6
                                NRIcon { name: "exclamationmark.triangle.fill"; size: 16; color: Brand.danger }
                                Text {
                                    text: "渲染失败"
                                    font: NRType.withWeight(NRType.callout, Font.DemiBold)
                                    color: Brand.danger
                                }
                            }
                            Text {
                                visible: controller.failureMessage !== ""
                                Layout.fillWidth: true
                                wrapMode: Text.Wrap
                                text: controller.failureMessage
                                textFormat: Text.PlainText
                                font: NRType.footnote
                                color: Brand.secondary
                            }
                            NRPressableButton {
                                id: failedResume
                                objectName: "foldFailedResume"
                                Accessible.name: controller.failedResumeTitle
                                enabled: !controller.resuming
                                leftPadding: 12; rightPadding: 12; topPadding: 10; bottomPadding: 10
                                containmentMask: NRCapsuleMask { width: failedResume.width; height: failedResume.height }
                                onClicked: controller.resume()
                                background: Rectangle {
                                    radius: height / 2
                                    color: Brand.lime
                                    NRAcidGloss { anchors.fill: parent }
                                }
                                contentItem: Row {
                                    spacing: 4
                                    BusyIndicator {
                                        visible: controller.resuming
                                        running: visible
                                        width: 14; height: 14
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                    Text {
                                        text: controller.failedResumeTitle
                                        font: NRType.withWeight(NRType.footnote, Font.DemiBold)
                                        color: Brand.acidInk
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                }
                            }
                        }
                    }

                    // Panel grid: always four columns.
                    Grid {
                        id: grid
                        objectName: "foldPanelGrid"
                        visible: controller.state === FoldProgressController.Shown
                        Layout.fillWidth: true
                        columns: 4
                        columnSpacing: 8
                        rowSpacing: 8
                        readonly property real cellWidth: Math.max(10, (width - 3 * columnSpacing) / 4)
                        Repeater {
                            model: controller.panels
                            delegate: Item {
                                id: cell
                                required property int panelIndex
                                required property string label
                                required property string statusWord
                                required property int tone
                                required property int face
                                required property url thumbUrl
                                required property bool interactive
                                required property string imageStatus
                                objectName: "foldPanelCell"
                                width: grid.cellWidth
                                height: tileFace.implicitHeight
                                NRHoverLift {
                                    anchors.fill: parent
                                    enabled: cell.interactive
                                    FoldPanelCell {
                                        id: tileFace
                                        width: cell.width
                                        panelIndex: cell.panelIndex
                                        label: cell.label
                                        statusWord: cell.statusWord
                                        tone: cell.tone
                                        face: cell.face
                                        thumbUrl: cell.thumbUrl
                                        failed: cell.imageStatus === "failed"
                                    }
                                }
                                MouseArea {
                                    anchors.fill: parent
                                    enabled: cell.interactive
                                    cursorShape: cell.interactive ? Qt.PointingHandCursor : Qt.ArrowCursor
                                    onClicked: controller.editPanel(cell.panelIndex)
                                }
                            }
                        }
                    }

                    // The finished leaflet.
                    NRLimeCTA {
                        objectName: "foldDoneEntry"
                        visible: controller.state === FoldProgressController.Shown && controller.showDoneEntry
                        Layout.fillWidth: true
                        text: "查看成品（长图 / PDF）"
                        onClicked: controller.openResult()
                    }
                }
            }
        }
    }

    FoldPanelSheet {
        objectName: "foldPanelSheet"
        store: root.store
        panelIndex: controller.editTarget
        visible: controller.editTarget >= 0
        onDismissed: controller.closeEditor()
    }

    FoldAlert {
        objectName: "foldProgressShortageAlert"
        visible: controller.insufficientCreditsText !== ""
        title: "积分不足"
        message: controller.insufficientCreditsText
        actionTitle: "去充值"
        cancelTitle: "知道了"
        onAccepted: controller.openRecharge()
        onDismissed: controller.dismissShortageAlert()
    }
}
