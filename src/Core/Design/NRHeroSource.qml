import QtQuick

// Marks a tile as the source of its enlarged counterpart: invisible (but
// keeping its place) while `active`. The counterpart reads `sourceRect`
// (in window coordinates) to fly from and back to it.
Item {
    id: root
    property string heroId
    property bool active: false
    default property alias content: holder.data
    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height
    function sourceRect(): rect {
        const p = root.mapToItem(null, 0, 0)
        return Qt.rect(p.x, p.y, root.width, root.height)
    }
    Item { id: holder; anchors.fill: parent; opacity: root.active ? 0 : 1 }
}
