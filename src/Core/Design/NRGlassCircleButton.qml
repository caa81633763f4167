import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// A 40-point glass circle with an icon; the whole circle is the hit area.
NRPressableButton {
    id: root
    property string label
    property color tint: Brand.primary
    pressedScale: 0.92
    Accessible.name: label
    implicitWidth: 40
    implicitHeight: 40
    containmentMask: surface.hitShape
    background: NRGlassCapsule { id: surface }
    contentItem: Item {
        NRIcon { anchors.centerIn: parent; name: root.icon.name; size: 16; color: root.tint }
    }
}
