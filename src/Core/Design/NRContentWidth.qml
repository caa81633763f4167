import QtQuick

// Caps a page column at `maxWidth` and centres it: put the column inside.
Item {
    id: root
    property real maxWidth: 760
    default property alias content: column.data
    readonly property alias column: column
    implicitHeight: column.implicitHeight
    Item {
        id: column
        width: Math.min(root.width, root.maxWidth)
        height: root.height
        anchors.horizontalCenter: parent.horizontalCenter
        implicitHeight: childrenRect.height
    }
}
