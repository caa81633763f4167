import QtQuick
import Sorvex

// One icon of our set, named after the symbol it stands for.
NRIconItem {
    id: root
    property real size: NRType.iconSize
    implicitWidth: size
    implicitHeight: size
    color: Brand.primary
}
