import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Shapes
import Sorvex

// A 72 × 72 tile of the reference row: "添加", "文件…" or a spinner.
NRPressableButton {
    id: root
    property string iconName
    property string title
    property bool accent: false
    property bool busy: false
    width: 72
    height: 72
    Accessible.name: busy ? "参考图处理中" : title

    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: 16
            color: Brand.withOpacity(Brand.primary, 0.06)
        }
        Shape {
            anchors.fill: parent
            ShapePath {
                strokeColor: root.accent ? Brand.withOpacity(Brand.lime, 0.5) : Brand.hairline
                strokeWidth: 1
                strokeStyle: ShapePath.DashLine
                dashPattern: [5, 5]
                fillColor: "transparent"
                PathSvg {
                    path: "M 16 0.5 L 56 0.5 A 15.5 15.5 0 0 1 71.5 16 L 71.5 56 A 15.5 15.5 0 0 1 56 71.5 "
                          + "L 16 71.5 A 15.5 15.5 0 0 1 0.5 56 L 0.5 16 A 15.5 15.5 0 0 1 16 0.5 Z"
                }
            }
        }
    }
    contentItem: Item {
        BusyIndicator {
            anchors.centerIn: parent
            width: 24; height: 24
            visible: root.busy
            running: visible
        }
        Column {
            anchors.centerIn: parent
            spacing: 6
            visible: !root.busy
            NRIcon { anchors.horizontalCenter: parent.horizontalCenter; name: root.iconName; size: 20; color: Brand.lime }
            Text { anchors.horizontalCenter: parent.horizontalCenter; text: root.title; font: NRType.footnote; color: Brand.lime }
        }
    }
}
