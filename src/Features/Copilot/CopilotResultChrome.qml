import QtQuick
import Sorvex

// The frame of the result cards: lime at 8 % under a 1-point lime stroke at
// 30 %, radius 16, content padded 14; `tinted` adds the lime leading edge.
Item {
    id: root
    property bool tinted: true
    default property alias content: body.data
    implicitWidth: 560
    implicitHeight: body.childrenRect.height + 28

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: Brand.withOpacity(Brand.lime, 0.08)
        border.color: Brand.withOpacity(Brand.lime, 0.3)
        border.width: 1
    }
    CopilotTintEdge {
        visible: root.tinted
        height: parent.height
        cornerRadius: 16
    }
    Item {
        id: body
        x: 14
        y: 14
        width: root.width - 28
        height: childrenRect.height
    }
}
