import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// The fold tab: the user's fold projects as cards in a navigation stack,
// the new fold sheet, the delete confirmation, and the project page pushed
// when a card is clicked or a project has just been created. While shown it
// reloads on the window's refresh command, signed in or not.
Item {
    id: root
    objectName: "foldHomeView"
    property var appState: App.appState
    property var store: App.foldStore

    FoldHomeController {
        id: controller
        objectName: "foldHomeController"
        appState: root.appState
        store: root.store
        onProjectOpened: (id) => {
            if (stack.depth > 1)
                stack.pop(null, StackView.Immediate)
            stack.push(projectPage, { projectID: id })
        }
    }
    SectionRefresh { reloader: controller; active: root.visible }

    onVisibleChanged: if (visible) controller.pageShown()
    Component.onCompleted: if (visible) controller.pageShown()

    StackView {
        id: stack
        objectName: "foldStack"
        anchors.fill: parent
        initialItem: listPage
    }

    Component {
        id: projectPage
        FoldProgressView {
            store: root.store
            onBack: {
                stack.pop()
                controller.projectClosed()
            }
        }
    }

    Component {
        id: listPage
        Flickable {
            id: scroll
            objectName: "foldList"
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
                    spacing: 12

                    // Header.
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 12
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 3
                            Text {
                                text: "折页工坊"
                                font: NRType.title2
                                color: Brand.primary
                                Accessible.role: Accessible.Heading
                                Accessible.name: text
                            }
                            Text {
                                Layout.fillWidth: true
                                text: "一句话主题 → 逐面设计 → 整册长图 / PDF"
                                elide: Text.ElideRight
                                font: NRType.footnote
                                color: Brand.secondary
                            }
                        }
                        NRPressableButton {
                            id: createButton
                            objectName: "foldCreateButton"
                            Accessible.name: "新建折页"
                            leftPadding: 12
                            rightPadding: 12
                            topPadding: 10
                            bottomPadding: 10
                            containmentMask: NRCapsuleMask { width: createButton.width; height: createButton.height }
                            onClicked: if (controller.requestCreate()) createSheet.open()
                            background: Rectangle {
                                radius: height / 2
                                color: Brand.lime
                                NRAcidGloss { anchors.fill: parent }
                            }
                            contentItem: Row {
                                spacing: 4
                                NRIcon { name: "plus"; size: NRType.smallIconSize; color: Brand.acidInk; anchors.verticalCenter: parent.verticalCenter }
                                Text {
                                    text: "新建折页"
                                    font: NRType.withWeight(NRType.footnote, Font.DemiBold)
                                    color: Brand.acidInk
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                            }
                        }
                    }

                    // Content: exactly one of the five.
                    NREmptyState {
                        objectName: "foldSignedOut"
                        visible: controller.content === FoldHomeController.SignedOut
                        Layout.fillWidth: true
                        icon: "rectangle.split.3x1"
                        text: controller.signedOutMessage
                    }
                    Item {
                        objectName: "foldFirstLoad"
                        visible: controller.content === FoldHomeController.FirstLoad
                        Layout.fillWidth: true
                        implicitHeight: 80 + spinner.implicitHeight
                        BusyIndicator {
                            id: spinner
                            y: 80
                            anchors.horizontalCenter: parent.horizontalCenter
                            running: parent.visible
                            palette.dark: Brand.lime
                            Accessible.name: "加载中"
                        }
                    }
                    Column {
                        objectName: "foldLoadFailed"
                        visible: controller.content === FoldHomeController.LoadFailed
                        Layout.fillWidth: true
                        Layout.topMargin: 80
                        spacing: 12
                        NRFailureText {
                            width: parent.width
                            text: controller.errorText
                        }
                        NRPressableButton {
                            objectName: "foldRetryButton"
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
                    Repeater {
                        model: controller.content === FoldHomeController.List ? controller.cards : []
                        FoldProjectCard {
                            required property var modelData
                            Layout.fillWidth: true
                            card: modelData
                            onOpen: controller.openProject(modelData.id)
                            onDeleteRequested: controller.requestDelete(modelData.id)
                        }
                    }
                    NREmptyState {
                        objectName: "foldEmpty"
                        visible: controller.content === FoldHomeController.Empty
                        Layout.fillWidth: true
                        icon: "rectangle.split.3x1"
                        text: controller.emptyMessage
                        hint: controller.emptyMessageHint
                    }
                }
            }
        }
    }

    FoldCreateSheet {
        id: createSheet
        appState: root.appState
        store: root.store
    }

    FoldAlert {
        objectName: "foldDeleteAlert"
        visible: controller.confirmingDelete
        title: "删除这个折页？"
        message: "项目与全部面板将删除，此操作不可撤销。"
        actionTitle: "删除项目"
        destructive: true
        cancelTitle: "取消"
        onAccepted: controller.confirmDelete()
        onDismissed: controller.cancelDelete()
    }
}
