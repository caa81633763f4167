import QtQuick
import QtQuick.Shapes
import Sorvex

// Shown while a drag we accept hovers over the page.
Item {
    id: root
    Item {
        anchors.fill: parent
        anchors.margins: 12
        Rectangle {
            anchors.fill: parent
            radius: 20
            color: Brand.withOpacity(Brand.lime, 0.08)
        }
        Shape {
            anchors.fill: parent
            ShapePath {
                strokeColor: Brand.lime
                strokeWidth: 2
                fillColor: "transparent"
                strokeStyle: ShapePath.DashLine
                dashPattern: [4, 4]
                startX: 20; startY: 0
                PathLine { x: root.width - 24 - 20; y: 0 }
                PathArc { x: root.width - 24; y: 20; radiusX: 20; radiusY: 20 }
                PathLine { x: root.width - 24; y: root.height - 24 - 20 }
                PathArc { x: root.width - 24 - 20; y: root.height - 24; radiusX: 20; radiusY: 20 }
                PathLine { x: 20; y: root.height - 24 }
                PathArc { x: 0; y: root.height - 24 - 20; radiusX: 20; radiusY: 20 }
                PathLine { x: 0; y: 20 }
                PathArc { x: 20; y: 0; radiusX: 20; radiusY: 20 }
            }
        }
        Row {
            anchors.centerIn: parent
            spacing: 8
            NRIcon { name: "photo.badge.plus"; size: 18; color: Brand.lime; anchors.verticalCenter: parent.verticalCenter }
            Text {
                text: "松开加入参考图"
                font: NRType.headline
                color: Brand.lime
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
