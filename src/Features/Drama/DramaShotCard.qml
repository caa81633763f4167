import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// One shot on the board: its frame (or a placeholder) with number, length
// and video badges, its scene and dialogue, the frame and video chips, the
// two render actions and the menu. What an action does is the board's.
Item {
    id: root
    required property var shot
    property bool demo: false
    property bool busy: false
    property bool canMoveUp: false
    property bool canMoveDown: false
    signal frameRequested()
    signal videoRequested()
    signal frameTapped()
    signal editRequested()
    signal moveRequested(int delta)
    signal deleteRequested()

    component Badge: Rectangle {
        id: badge
        property string text
        visible: text !== ""
        width: badgeText.implicitWidth + 12
        height: badgeText.implicitHeight + 4
        radius: height / 2
        color: Qt.rgba(0, 0, 0, 0.55)
        Text {
            id: badgeText
            anchors.centerIn: parent
            text: badge.text
            font.pixelSize: NRType.caption2Size
            font.weight: Font.DemiBold
            color: "white"
        }
    }
    component ShotAction: NRPressableButton {
        id: action
        property string iconName
        property string title
        implicitWidth: actionRow.implicitWidth + 16
        implicitHeight: actionRow.implicitHeight + 12
        Accessible.name: title
        background: Rectangle {
            radius: height / 2
            color: Brand.withOpacity(Brand.lime, action.enabled ? 0.14 : 0.06)
        }
        contentItem: Item {
            Row {
                id: actionRow
                anchors.centerIn: parent
                spacing: 4
                NRIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: action.iconName
                    size: 11
                    color: action.enabled ? Brand.lime : Brand.disabledInk
                }
                Text {
                    text: action.title
                    font.pixelSize: NRType.captionSize
                    font.weight: Font.DemiBold
                    color: action.enabled ? Brand.lime : Brand.disabledInk
                }
            }
        }
    }
    readonly property url frameUrl: DramaPageKit.shotFrameUrl(shot)
    readonly property var badges: DramaPageKit.shotBadges(shot)
    implicitHeight: column.implicitHeight

    NRListCard { anchors.fill: parent; radius: 16 }

    ColumnLayout {
        id: column
        width: root.width
        spacing: 0

        NRHoverLift {
            Layout.fillWidth: true
            implicitHeight: width / 1.45
            width: root.width
            height: implicitHeight

            RoundedClip {
                id: frameBox
                objectName: "shotFrame"
                width: root.width
                height: root.width / 1.45
                radius: 16
                Accessible.role: Accessible.Button
                Accessible.name: "镜 " + root.shot.order

                // The numbered placeholder, under the demo art and the picture.
                Rectangle {
                    anchors.fill: parent
                    color: Brand.withOpacity(Brand.primary, 0.06)
                    Text {
                        anchors.centerIn: parent
                        text: "镜 " + root.shot.order
                        font: NRType.withWeight(NRType.callout, Font.Medium)
                        color: Brand.secondary
                    }
                }
                PlaceholderArt {
                    anchors.fill: parent
                    visible: DramaPageKit.shotDemoArt(root.shot, root.demo)
                    prompt: root.shot.sceneDesc
                }
                NRThumbImage {
                    anchors.fill: parent
                    visible: root.frameUrl.toString() !== ""
                    url: root.frameUrl
                    targetPixels: 640
                    fillMode: Image.PreserveAspectCrop
                }
                Rectangle {
                    objectName: "shotOverlay"
                    anchors.fill: parent
                    visible: DramaPageKit.shotOverlay(root.shot, root.busy)
                    color: Qt.rgba(0, 0, 0, 0.45)
                    BusyIndicator { anchors.centerIn: parent; running: parent.visible; palette.dark: Brand.neon }
                }
                Badge { x: 6; y: 6; text: root.badges[0] }
                Badge { x: parent.width - width - 6; y: 6; text: root.badges[1] }
                Badge { x: parent.width - width - 6; y: parent.height - height - 6; text: root.badges[2] }
                TapHandler { onTapped: root.frameTapped() }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            spacing: 8
            Text {
                Layout.fillWidth: true
                text: root.shot.sceneDesc
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font: NRType.footnote
                color: Brand.primary
            }
            Text {
                Layout.fillWidth: true
                visible: text !== ""
                text: DramaPageKit.shotDialogue(root.shot)
                textFormat: Text.PlainText
                maximumLineCount: 1
                elide: Text.ElideRight
                font: NRType.footnote
                color: Brand.secondary
            }
            Row {
                spacing: 8
                DramaStatusChip { label: "静帧"; status: root.shot.frameStatus }
                DramaStatusChip { label: "视频"; status: root.shot.videoStatus }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                ShotAction {
                    objectName: "shotFrameAction"
                    iconName: "photo"
                    title: DramaPageKit.shotFrameTitle(root.shot)
                    enabled: DramaPageKit.shotFrameEnabled(root.shot, root.busy)
                    onClicked: root.frameRequested()
                }
                ShotAction {
                    objectName: "shotVideoAction"
                    iconName: "film"
                    title: DramaPageKit.shotVideoTitle(root.shot)
                    enabled: DramaPageKit.shotVideoEnabled(root.shot, root.busy)
                    onClicked: root.videoRequested()
                }
                Item { Layout.fillWidth: true }
                NRPressableButton {
                    objectName: "shotMenuButton"
                    implicitWidth: 28
                    implicitHeight: 28
                    Accessible.name: "更多"
                    onClicked: menu.popup(this, 0, height)
                    contentItem: Item {
                        NRIcon { anchors.centerIn: parent; name: "ellipsis"; size: 12; color: Brand.secondary }
                    }
                    NRMenu {
                        id: menu
                        NRMenuItem { text: "编辑分镜"; icon.name: "pencil"; onTriggered: root.editRequested() }
                        NRMenuItem {
                            text: "上移"
                            icon.name: "arrow.up"
                            visible: root.canMoveUp
                            height: visible ? implicitHeight : 0
                            onTriggered: root.moveRequested(-1)
                        }
                        NRMenuItem {
                            text: "下移"
                            icon.name: "arrow.down"
                            visible: root.canMoveDown
                            height: visible ? implicitHeight : 0
                            onTriggered: root.moveRequested(1)
                        }
                        NRMenuSeparator { }
                        NRMenuItem { text: "删除"; icon.name: "trash"; destructive: true; onTriggered: root.deleteRequested() }
                    }
                }
            }
        }
    }
}
