import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// The framed stage of one video job: an invitation without a job, the
// developing flow while it runs, the player once it has succeeded (the
// placeholder when it has no video), the failure card when it failed. The
// player and its picture are made only when a playable video is first shown.
Item {
    id: root
    property var task: null
    property real radius: 16
    readonly property int stageState: VideoStageKit.stageState(task)
    readonly property bool failed: stageState === VideoStageState.Failed
    readonly property alias player: player
    property string spell: StageKit.randomVideoSpell()

    VideoPlayerController { id: player }
    onVisibleChanged: if (!visible) player.stageHidden()
    Component.onDestruction: player.stageHidden()

    RoundedClip {
        anchors.fill: parent
        radius: root.radius
        Rectangle { anchors.fill: parent; color: Brand.stageSurface }

        // Empty
        Column {
            anchors.centerIn: parent
            width: parent.width - 48
            spacing: 20
            visible: root.stageState === VideoStageState.Empty
            BreathingGlow { size: 12; onDarkSurface: Brand.dark; anchors.horizontalCenter: parent.horizontalCenter }
            Column {
                width: parent.width
                spacing: 8
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: "此刻，光影流动"
                    font: NRType.largeTitle
                    color: Brand.stageText
                    wrapMode: Text.Wrap
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: "STANDBY · 等待第一段镜头咒语"
                    font.family: NRType.monoLabel.family
                    font.pixelSize: NRType.monoLabel.pixelSize
                    font.letterSpacing: NRType.monoTracking
                    color: Brand.withOpacity(Brand.stageAccent, 0.55)
                }
            }
            InspireCard {
                width: parent.width
                spell: root.spell
                handled: false
                Accessible.name: "灵感咒语"
            }
        }

        // Active
        Item {
            anchors.fill: parent
            visible: root.stageState === VideoStageState.Active
            Loader { anchors.fill: parent; active: parent.visible; sourceComponent: NRDevelopingFlow {} }
            Column {
                anchors.centerIn: parent
                width: parent.width - 48
                spacing: 20
                BreathingGlow { size: 14; onDarkSurface: Brand.dark; anchors.horizontalCenter: parent.horizontalCenter }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: root.task ? StageKit.monoStatus(root.task.status) : ""
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    font.family: NRType.monoLabel.family
                    font.pixelSize: NRType.monoLabel.pixelSize
                    font.letterSpacing: NRType.monoTracking
                    color: Brand.stageAccent
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: root.task ? root.task.prompt : ""
                    textFormat: Text.PlainText
                    font: NRType.footnote
                    color: Brand.secondary
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
            }
        }

        // Playable: poster, then the picture once ready, or the load failure.
        Loader {
            id: playable
            anchors.fill: parent
            active: root.stageState === VideoStageState.Playable
            sourceComponent: VideoPlayerSurface {
                player: root.player
                task: root.task
            }
        }

        // Developed without a video
        Item {
            anchors.fill: parent
            visible: root.stageState === VideoStageState.Developed
            PlaceholderArt { anchors.fill: parent; glyph: false; prompt: root.task ? root.task.prompt : "" }
            NRPlayBadge { anchors.centerIn: parent }
        }

        // Failed
        Column {
            anchors.centerIn: parent
            width: parent.width - 48
            spacing: 12
            visible: root.failed
            NRIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "exclamationmark.triangle.fill"
                size: 34
                color: Brand.danger
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "生成失败"
                font: NRType.headline
                color: Brand.primary
            }
            Text {
                objectName: "videoFailureText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: VideoStageKit.failureText(root.task)
                textFormat: Text.PlainText
                font: NRType.footnote
                color: Brand.secondary
                wrapMode: Text.Wrap
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "冻结积分已退回账户"
                font: NRType.withWeight(NRType.footnote, Font.Medium)
                color: Brand.stageAccent
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                visible: VideoStageKit.showsStatusHint(root.task)
                text: "引擎状态可在「我的 › 设置 › 服务状态」查看"
                font: NRType.footnote
                color: Brand.secondary
                wrapMode: Text.Wrap
            }
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: "transparent"
        antialiasing: true
        border.width: root.failed ? 1.5 : 1
        border.color: root.failed ? Brand.withOpacity(Brand.danger, 0.7) : Brand.stageStroke
    }
}
