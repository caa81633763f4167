import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// The create hub's drama tab: the workshop's project list in a navigation
// stack. A card (or a project just created) pushes its board; going back
// pops it. The window's refresh command reloads the list while it shows.
Item {
    id: root
    objectName: "dramaHomeView"
    property var appState: App.appState
    property var store: App.dramaStore
    readonly property alias controller: home
    readonly property alias stack: stack

    DramaHomeController {
        id: home
        appState: root.appState
        store: root.store
        onOpenTargetChanged: root.syncBoard()
    }
    SectionRefresh { reloader: home; active: root.visible && stack.depth === 1 }

    // Each showing of the list: the price list, then the projects.
    onVisibleChanged: if (visible && stack.depth === 1) home.start()
    Component.onCompleted: if (visible) home.start()

    function syncBoard() {
        if (stack.depth > 1)
            stack.pop(null, StackView.Immediate)
        if (home.openTarget !== "")
            stack.push(boardPage, { projectID: home.openTarget })
    }

    StackView {
        id: stack
        anchors.fill: parent
        initialItem: listPage
        onDepthChanged: {
            if (depth === 1 && home.openTarget !== "") {
                home.boardClosed()
                home.start()
            }
        }
    }

    Component {
        id: boardPage
        DramaProjectDetailView { }
    }

    Component {
        id: listPage
        Item {
            ScrollView {
                id: scroller
                anchors.fill: parent
                contentWidth: availableWidth
                clip: true

                ColumnLayout {
                    x: Math.max(16, (scroller.availableWidth - 760) / 2)
                    y: 16
                    width: Math.min(760, scroller.availableWidth - 32)
                    spacing: 12

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 12
                        ColumnLayout {
                            spacing: 3
                            Text { text: "漫剧工坊"; font: NRType.title2; color: Brand.primary; Accessible.role: Accessible.Heading; Accessible.name: text }
                            Text { text: "一句话故事 → 分镜 → 静帧 → 整集"; font: NRType.footnote; color: Brand.secondary }
                        }
                        Item { Layout.fillWidth: true }
                        NRPressableButton {
                            objectName: "dramaNewProject"
                            implicitWidth: newRow.implicitWidth + 24
                            implicitHeight: newRow.implicitHeight + 20
                            Accessible.name: "新建漫剧项目"
                            onClicked: home.newProject()
                            background: Rectangle {
                                radius: height / 2
                                color: Brand.lime
                                NRAcidGloss { anchors.fill: parent }
                            }
                            contentItem: Item {
                                Row {
                                    id: newRow
                                    anchors.centerIn: parent
                                    spacing: 4
                                    NRIcon { anchors.verticalCenter: parent.verticalCenter; name: "plus"; size: NRType.smallIconSize; color: Brand.acidInk }
                                    Text { text: "新建项目"; font: NRType.withWeight(NRType.footnote, Font.DemiBold); color: Brand.acidInk }
                                }
                            }
                        }
                    }

                    NREmptyState {
                        objectName: "dramaSignedOut"
                        visible: home.content === DramaListState.SignedOut
                        Layout.fillWidth: true
                        icon: "film.stack"
                        text: "登录后即可创建你的漫剧项目 🎬"
                    }
                    BusyIndicator {
                        objectName: "dramaListSpinner"
                        visible: home.content === DramaListState.Loading
                        running: visible
                        palette.dark: Brand.lime
                        Layout.alignment: Qt.AlignHCenter
                        Layout.topMargin: 80
                    }
                    ColumnLayout {
                        visible: home.content === DramaListState.Failed
                        Layout.fillWidth: true
                        Layout.topMargin: 80
                        spacing: 12
                        NRFailureText {
                            objectName: "dramaListError"
                            Layout.fillWidth: true
                            text: home.errorText
                        }
                        NRPressableButton {
                            objectName: "dramaReload"
                            Layout.alignment: Qt.AlignHCenter
                            implicitWidth: reloadText.implicitWidth + 16
                            implicitHeight: reloadText.implicitHeight + 12
                            Accessible.name: "重新加载"
                            onClicked: home.reload()
                            contentItem: Item {
                                Text {
                                    id: reloadText
                                    anchors.centerIn: parent
                                    text: "重新加载"
                                    font: NRType.withWeight(NRType.footnote, Font.DemiBold)
                                    color: Brand.lime
                                }
                            }
                        }
                    }
                    NREmptyState {
                        objectName: "dramaEmpty"
                        visible: home.content === DramaListState.Empty
                        Layout.fillWidth: true
                        icon: "film.stack"
                        text: "还没有漫剧项目"
                        hint: "点右上角「新建项目」开始第一部吧"
                    }
                    Repeater {
                        model: home.content === DramaListState.Loaded ? root.store.list.projects : []
                        DramaProjectCard {
                            required property var modelData
                            objectName: "dramaCard_" + modelData.id
                            Layout.fillWidth: true
                            project: modelData
                            onOpen: home.open(modelData.id)
                            onDeleteRequested: home.askDelete(modelData)
                        }
                    }
                    Item { implicitHeight: 16 }
                }
            }
        }
    }

    DramaCreateSheet {
        id: createSheet
        appState: root.appState
        store: root.store
        onDismissed: home.showCreate = false
    }
    Connections {
        target: home
        function onShowCreateChanged() { if (home.showCreate) createSheet.open() }
    }

    DramaAlert {
        objectName: "dramaDeleteProjectAlert"
        shown: home.deleteTarget !== null
        title: "删除整个项目？"
        message: "项目与全部分镜将删除（有镜头渲染中时服务端会拒绝）。此操作不可撤销。"
        confirmTitle: "删除项目"
        onConfirmed: home.confirmDelete()
        onDismissed: home.dismissDelete()
    }
}
