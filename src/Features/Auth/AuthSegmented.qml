import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// A two-way segmented picker in a glass capsule.
Item {
    id: root
    property string title
    property var segments: []
    property int currentIndex: 0
    signal picked(int index)
    implicitHeight: 34
    Accessible.role: Accessible.PageTabList
    Accessible.name: title

    NRGlassCapsule { anchors.fill: parent }
    Row {
        anchors.fill: parent
        anchors.margins: 3
        Repeater {
            model: root.segments
            AbstractButton {
                id: segment
                required property string modelData
                required property int index
                readonly property bool selected: root.currentIndex === index
                width: (root.width - 6) / root.segments.length
                height: root.height - 6
                Accessible.role: Accessible.PageTab
                Accessible.name: modelData
                Accessible.selected: selected
                onClicked: root.picked(index)
                background: Rectangle {
                    radius: height / 2
                    color: segment.selected ? Brand.withOpacity(Brand.primary, 0.12) : "transparent"
                    Behavior on color { ColorAnimation { duration: 150 } }
                }
                contentItem: Text {
                    text: segment.modelData
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: NRType.footnote.pixelSize
                    font.weight: segment.selected ? Font.DemiBold : Font.Normal
                    color: segment.selected ? Brand.primary : Brand.secondary
                }
            }
        }
    }
}
