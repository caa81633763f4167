import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// The board of one drama project: the header card (status, counts, synopsis,
// what is left to pay, the batch bar, the project actions, composition and
// playing) over a lazily built grid of shot cards. It opens its project while
// on screen and closes it when it leaves (popped, or its tab or section hidden).
Item {
    id: root
    objectName: "dramaBoard"
    property string projectID
    property var appState: App.appState
    property var store: App.dramaStore
    readonly property alias controller: board
    readonly property bool demo: appState !== null && appState.demoMode

    DramaBoardController {
        id: board
        appState: root.appState
        store: root.store
        projectID: root.projectID
        onScreen: root.visible && (root.StackView.view === null || root.StackView.status === StackView.Active)
    }

    AuroraBackground { anchors.fill: parent; spotlight: false }

    NRPageHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        title: board.title
        stack: root.StackView.view
        NRGlassCircleButton {
            objectName: "dramaDeleteProject"
            icon.name: "trash"
            label: "删除项目"
            tint: Brand.danger
            onClicked: board.askDeleteProject()
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: board.content === DramaBoardController.Loading
        running: visible
        palette.dark: Brand.lime
    }
    NREmptyState {
        objectName: "dramaBoardFailed"
        anchors.top: header.bottom
        width: parent.width
        visible: board.content === DramaBoardController.Failed
        icon: "film.stack"
        text: "项目加载失败"
        hint: "返回列表重试"
    }

    GridView {
        id: grid
        objectName: "dramaShotGrid"
        visible: board.content === DramaBoardController.Board
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { }
        readonly property int columns: Math.max(1, Math.floor((width + 12) / (260 + 12)))
        cellWidth: width / columns
        // A card at its fullest under the frame: its margins, a scene of two
        // lines and a dialogue line, the status chips and the actions, with
        // the spacing between them; then the gap between cards.
        cellHeight: (cellWidth - 12) / 1.45 + 24 + 3 * Math.ceil(shotTextMetrics.lineSpacing) + 22 + 28 + 3 * 8 + 12
        FontMetrics { id: shotTextMetrics; font: NRType.footnote }
        model: board.shots
        // No current item: the view would scroll the header away to show it.
        currentIndex: -1
        // The header card grows as the project fills in; until the user scrolls,
        // the board stays at its top so that the whole card shows.
        property bool userScrolled: false
        onMovementStarted: userScrolled = true
        header: headerCard
        footer: emptyBoard
        delegate: Item {
            id: cell
            required property var shot
            required property bool busy
            required property bool canMoveUp
            required property bool canMoveDown
            width: grid.cellWidth
            height: grid.cellHeight
            DramaShotCard {
                objectName: "dramaShot_" + cell.shot.order
                x: 6
                width: parent.width - 12
                height: parent.height - 12
                shot: cell.shot
                demo: root.demo
                busy: cell.busy
                canMoveUp: cell.canMoveUp
                canMoveDown: cell.canMoveDown
                onFrameRequested: board.askRenderFrame(cell.shot)
                onVideoRequested: board.askRenderVideo(cell.shot)
                onFrameTapped: board.tapFrame(cell.shot)
                onEditRequested: board.editShot(cell.shot)
                onMoveRequested: (delta) => board.moveShot(cell.shot, delta)
                onDeleteRequested: board.askDeleteShot(cell.shot)
            }
        }
    }

    Component {
        id: headerCard
        Item {
            width: grid.width
            height: card.implicitHeight + 16 + 12
            onHeightChanged: if (!grid.userScrolled) Qt.callLater(grid.positionViewAtBeginning)
            Item {
                x: 6
                y: 16
                width: parent.width - 12
                implicitHeight: cardColumn.implicitHeight + 32
                height: implicitHeight
                id: card
                NRGlassCard { anchors.fill: parent; radius: 20 }
                ColumnLayout {
                    id: cardColumn
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 12

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        Rectangle {
                            implicitWidth: statusText.implicitWidth + 20
                            implicitHeight: statusText.implicitHeight + 8
                            radius: height / 2
                            color: board.statusDone ? Brand.lime : Brand.withOpacity(Brand.lime, 0.15)
                            Text {
                                id: statusText
                                objectName: "dramaBoardStatus"
                                anchors.centerIn: parent
                                text: board.statusLabel
                                textFormat: Text.PlainText
                                font: NRType.withWeight(NRType.footnote, Font.DemiBold)
                                color: board.statusDone ? Brand.acidInk : Brand.lime
                            }
                        }
                        Text {
                            objectName: "dramaBoardCounts"
                            text: board.countsText
                            font: NRType.footnote
                            color: Brand.secondary
                        }
                        Item { Layout.fillWidth: true }
                    }
                    Text {
                        Layout.fillWidth: true
                        visible: board.synopsis !== null
                        text: board.synopsis === null ? "" : board.synopsis
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        font: NRType.footnote
                        color: Brand.secondary
                    }
                    Text {
                        objectName: "dramaBoardEstimate"
                        Layout.fillWidth: true
                        visible: board.estimateText !== ""
                        text: board.estimateText
                        wrapMode: Text.Wrap
                        font: NRType.footnote
                        color: Brand.secondary
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        visible: board.hasBatch
                        spacing: 4
                        NRProgressBar {
                            Layout.fillWidth: true
                            value: board.batchProgress
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            Text {
                                objectName: "dramaBatchText"
                                text: board.batchText
                                font: NRType.footnote
                                color: Brand.secondary
                            }
                            Item { Layout.fillWidth: true }
                            Button {
                                objectName: "dramaBatchStop"
                                visible: board.showStop
                                flat: true
                                text: "停止"
                                font: NRType.withWeight(NRType.footnote, Font.DemiBold)
                                palette.buttonText: Brand.danger
                                palette.windowText: Brand.danger
                                Accessible.name: text
                                onClicked: board.stopBatch()
                            }
                        }
                    }
                    RowLayout {
                        spacing: 8
                        enabled: board.actionsEnabled
                        NRParamCapsule {
                            objectName: "dramaNewShot"
                            icon.name: "plus"
                            title: "新建分镜"
                            minHeight: 36
                            // The capsule sizes its title from its own width: give it room.
                            Layout.preferredWidth: 120
                            onClicked: board.openNewShot()
                        }
                        NRParamCapsule {
                            objectName: "dramaBatchFrames"
                            icon.name: "photo"
                            title: "全部静帧"
                            minHeight: 36
                            // The capsule sizes its title from its own width: give it room.
                            Layout.preferredWidth: 120
                            onClicked: board.askBatchFrames()
                        }
                        NRParamCapsule {
                            objectName: "dramaBatchVideos"
                            icon.name: "film"
                            title: "全部转视频"
                            minHeight: 36
                            // The capsule sizes its title from its own width: give it room.
                            Layout.preferredWidth: 120
                            onClicked: board.askBatchVideos()
                        }
                    }
                    RowLayout {
                        spacing: 8
                        NRPressableButton {
                            id: compose
                            objectName: "dramaCompose"
                            enabled: board.composeEnabled
                            implicitWidth: composeRow.implicitWidth + 24
                            implicitHeight: composeRow.implicitHeight + 20
                            Accessible.name: board.composing ? "合成中…" : "🎞 合成整集"
                            onClicked: board.askCompose()
                            background: Rectangle {
                                radius: height / 2
                                color: board.allVideoDone ? Brand.lime : Brand.withOpacity(Brand.primary, 0.15)
                            }
                            contentItem: Item {
                                Row {
                                    id: composeRow
                                    anchors.centerIn: parent
                                    spacing: 4
                                    BusyIndicator {
                                        visible: board.composing
                                        running: visible
                                        width: 14
                                        height: 14
                                        anchors.verticalCenter: parent.verticalCenter
                                        palette.dark: Brand.acidInk
                                    }
                                    Text {
                                        text: board.composing ? "合成中…" : NRDesign.drawableText("🎞 合成整集")
                                        font: NRType.withWeight(NRType.footnote, Font.DemiBold)
                                        color: board.allVideoDone ? Brand.acidInk : Brand.disabledInk
                                    }
                                }
                            }
                        }
                        NRPressableButton {
                            objectName: "dramaPlayEpisode"
                            visible: board.showPlay
                            implicitWidth: playRow.implicitWidth + 24
                            implicitHeight: playRow.implicitHeight + 20
                            containmentMask: playGlass.hitShape
                            Accessible.name: "播放整集"
                            onClicked: board.playEpisode()
                            background: NRGlassCapsule { id: playGlass }
                            contentItem: Item {
                                Row {
                                    id: playRow
                                    anchors.centerIn: parent
                                    spacing: 4
                                    NRIcon { anchors.verticalCenter: parent.verticalCenter; name: "play.fill"; size: NRType.smallIconSize; color: Brand.lime }
                                    Text { text: "播放整集"; font: NRType.withWeight(NRType.footnote, Font.DemiBold); color: Brand.lime }
                                }
                            }
                        }
                    }
                    Text {
                        objectName: "dramaComposeHint"
                        visible: board.showHint
                        text: "全部镜头转视频完成后才能合成整集"
                        font: NRType.footnote
                        color: Brand.withOpacity(Brand.primary, 0.35)
                    }
                }
            }
        }
    }

    Component {
        id: emptyBoard
        Item {
            width: grid.width
            height: board.emptyBoard ? emptyColumn.implicitHeight + 64 : 16
            ColumnLayout {
                id: emptyColumn
                visible: board.emptyBoard
                y: 32
                width: parent.width
                spacing: 12
                NRBubbleDissolve { Layout.alignment: Qt.AlignHCenter; systemImage: "film.stack"; size: 44 }
                Text {
                    Layout.alignment: Qt.AlignHCenter
                    text: "还没有分镜"
                    font: NRType.callout
                    color: Brand.secondary
                }
                Text {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: "点「+ 新建分镜」手动加镜，或返回列表用「AI 拆解大纲」重建项目"
                    font: NRType.footnote
                    color: Brand.withOpacity(Brand.primary, 0.35)
                }
            }
        }
    }

    DramaShotEditSheet {
        id: editSheet
        boardController: board
    }
    DramaFramePreviewSheet {
        shot: board.previewShot
        onDismissed: board.closePreview()
    }
    DramaPlayerSheet {
        item: board.playItem
        onDismissed: board.closePlayer()
    }

    DramaAlert {
        objectName: "dramaConfirmAlert"
        shown: board.hasConfirm
        title: board.confirmTitle
        message: board.confirmBody
        confirmTitle: "确定"
        destructive: false
        onConfirmed: board.runConfirm()
        onDismissed: board.dismissConfirm()
    }
    DramaAlert {
        objectName: "dramaDeleteShotAlert"
        shown: board.deleteShotTarget !== null
        title: "删除这镜？"
        message: "删除后剩余分镜将自动重排序号；已产出的静帧/视频文件保留在作品库。"
        confirmTitle: "删除"
        onConfirmed: board.deleteShot()
        onDismissed: board.dismissDeleteShot()
    }
    DramaAlert {
        objectName: "dramaDeleteBoardAlert"
        shown: board.confirmDeleteProject
        title: "删除整个项目？"
        message: "项目与全部分镜将删除（有镜头渲染中时服务端会拒绝）。此操作不可撤销。"
        confirmTitle: "删除项目"
        onConfirmed: board.deleteProject()
        onDismissed: board.dismissDeleteProject()
    }
}
