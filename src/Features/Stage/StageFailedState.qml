import QtQuick
import Sorvex

// A failed job: what went wrong, that the frozen credits came back and,
// for engine trouble, where to look at the engines' status.
Item {
    id: root
    property stageFrame frame

    Column {
        anchors.centerIn: parent
        width: parent.width
        spacing: 12
        StageGlyph {
            anchors.horizontalCenter: parent.horizontalCenter
            // The icon set's version lacks its triangle.
            name: "exclamationmark.triangle.fill"
            size: 34
            color: Brand.danger
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "成像失败"
            textFormat: Text.PlainText
            font: NRType.headline
            color: Brand.primary
        }
        Text {
            width: parent.width - 48
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.frame.failureText
            textFormat: Text.PlainText
            font: NRType.footnote
            color: Brand.secondary
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "冻结积分已退回账户"
            textFormat: Text.PlainText
            font: NRType.withWeight(NRType.footnote, Font.Medium)
            color: Brand.stageAccent
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.frame.showsEngineStatusHint
            text: "引擎状态可在「我的 › 设置 › 服务状态」查看"
            textFormat: Text.PlainText
            font: NRType.footnote
            color: Brand.secondary
        }
    }
}
