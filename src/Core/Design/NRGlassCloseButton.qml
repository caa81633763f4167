import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// A 30-point glass circle with a cross; no press scaling.
AbstractButton {
    id: root
    Accessible.name: "关闭"
    implicitWidth: 30
    implicitHeight: 30
    containmentMask: surface.hitShape
    background: NRGlassCapsule { id: surface }
    contentItem: Item {
        NRIcon { anchors.centerIn: parent; name: "xmark"; size: 10; color: Brand.secondary }
    }
}
