import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// The kit's tool tip: a small rounded card of the window's surface with a
// hairline edge, in footnote text, shown after the pointer rests a moment.
// Give the control it explains as its parent and bind `visible`:
//
//     NRPressableButton {
//         id: tool
//         NRToolTip { visible: tool.hovered; text: "刷新当前页" }
//     }
ToolTip {
    id: root
    delay: 600
    margins: 8
    padding: 0
    leftPadding: 10
    rightPadding: 10
    topPadding: 6
    bottomPadding: 6

    contentItem: Text {
        text: root.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: NRType.footnote.pixelSize
        color: Brand.primary
    }
    background: Item {
        NRShadow {
            anchors.fill: parent
            radius: 8
            blur: 10
            offsetY: 2
            color: Qt.rgba(0, 0, 0, Brand.dark ? 0.4 : 0.12)
        }
        Rectangle {
            anchors.fill: parent
            radius: 8
            antialiasing: true
            color: Brand.windowBackground
            border.width: 1
            border.color: Brand.hairline
        }
    }
    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: NRDesign.reduceMotion ? 0 : 120 }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: NRDesign.reduceMotion ? 0 : 90 }
    }
}
