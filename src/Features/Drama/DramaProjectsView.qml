import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// The user's short-drama projects from the shared drama store; a card opens
// its board, its menu deletes it, and "去创作" leads to the create section's
// drama tab.
Item {
    id: page
    property AppState appState: App.appState
    readonly property alias controller: dramas
    readonly property StackView stack: StackView.view

    DramaProjectsController { id: dramas; appState: page.appState; store: App.dramaStore }
    Component.onCompleted: dramas.start()

    AuroraBackground { anchors.fill: parent; spotlight: false }

    NRPageHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        title: "漫剧工坊"
        stack: page.stack
        NRPressableButton {
            objectName: "toolbarCreate"
            implicitWidth: toolbarLabel.implicitWidth + 12
            implicitHeight: 28
            Accessible.role: Accessible.Button
            Accessible.name: "去创作页新建漫剧项目"
            onClicked: dramas.goCreate()
            contentItem: Item {
                Row {
                    id: toolbarLabel
                    anchors.centerIn: parent
                    spacing: 4
                    NRIcon { anchors.verticalCenter: parent.verticalCenter; name: "plus"; size: NRType.smallIconSize; color: Brand.lime }
                    Text { text: "去创作"; font.pixelSize: NRType.footnote.pixelSize; font.weight: Font.DemiBold; color: Brand.lime }
                }
            }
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
            spacing: 12

            Item { implicitHeight: 4 }

            BusyIndicator {
                visible: dramas.content === DramaListState.Loading
                running: visible
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 80
            }
            NRFailureText {
                visible: dramas.content === DramaListState.Failed
                Layout.fillWidth: true
                Layout.topMargin: 80
                text: dramas.errorText
            }
            Repeater {
                model: dramas.content === DramaListState.Loaded ? App.dramaStore.list.projects : []
                delegate: NRPressableButton {
                    id: card
                    required property var modelData
                    Layout.fillWidth: true
                    implicitHeight: cardRow.implicitHeight + 32
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.title
                    onClicked: dramas.openTarget = modelData.id
                    background: NRListCard { radius: 20 }
                    contentItem: Item {
                        RowLayout {
                            id: cardRow
                            anchors.fill: parent
                            anchors.margins: 16
                            spacing: 12
                            NRIcon { name: "film.stack"; size: 16; color: Brand.lime }
                            Text {
                                Layout.fillWidth: true
                                elide: Text.ElideRight
                                text: card.modelData.title
                                textFormat: Text.PlainText
                                font: NRType.callout
                                color: Brand.primary
                            }
                            NRIcon { name: "chevron.right"; size: 11; color: Brand.withOpacity(Brand.primary, 0.35) }
                        }
                    }
                    TapHandler {
                        acceptedButtons: Qt.RightButton
                        onTapped: menu.popup()
                    }
                    NRMenu {
                        id: menu
                        NRMenuItem {
                            text: "删除项目"
                            icon.name: "trash"
                            destructive: true
                            onTriggered: dramas.deleteProject(card.modelData.id)
                        }
                    }
                }
            }
            Text {
                visible: dramas.content === DramaListState.Loaded
                Layout.fillWidth: true
                Layout.topMargin: 8
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "点按卡片进入分镜板继续创作；合成与播放均在 App 内完成"
                font: NRType.footnote
                color: Brand.secondary
            }
            NREmptyState {
                visible: dramas.content === DramaListState.Empty
                Layout.fillWidth: true
                icon: "film.stack"
                text: "还没有漫剧项目"
                hint: "去创作页「漫剧」tab 新建第一部吧"
            }
            NRPressableButton {
                objectName: "emptyCreate"
                visible: dramas.content === DramaListState.Empty
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: createLabel.implicitWidth + 32
                implicitHeight: createLabel.implicitHeight + 24
                Accessible.role: Accessible.Button
                Accessible.name: "去创作"
                onClicked: dramas.goCreate()
                background: Rectangle { radius: height / 2; color: Brand.lime }
                contentItem: Item {
                    Row {
                        id: createLabel
                        anchors.centerIn: parent
                        spacing: 4
                        NRIcon { anchors.verticalCenter: parent.verticalCenter; name: "plus"; size: NRType.smallIconSize; color: Brand.acidInk }
                        Text { text: "去创作"; font.pixelSize: NRType.callout.pixelSize; font.weight: Font.DemiBold; color: Brand.acidInk }
                    }
                }
            }
        }
    }

    // A project's board opens inside the page's own navigation; going back clears it.
    onVisibleChanged: if (visible) dramas.openTarget = ""
    Connections {
        target: dramas
        function onOpenTargetChanged() {
            if (dramas.openTarget !== "" && page.stack)
                page.stack.push(boardPage, { projectID: dramas.openTarget })
        }
    }
    Component { id: boardPage; DramaProjectDetailView {} }
}
