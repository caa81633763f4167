import QtQuick
import Sorvex

// The foot of a scrolling view while more of its content lies below: the
// rows fade into the surface instead of ending at a straight cut, which
// would read as the end of the content. Lay it over the view's foot, as wide
// as the view:
//
//     NRScrollFade {
//         flickable: scroller.contentItem
//         anchors.left: scroller.left; anchors.right: scroller.right
//         anchors.bottom: scroller.bottom
//     }
Rectangle {
    id: root
    property Flickable flickable: null
    /// The colour the content fades into: the surface behind the view.
    property color surface: Brand.windowBackground
    readonly property bool moreBelow: flickable !== null && flickable.visible
                                      && flickable.contentY - flickable.originY + flickable.height
                                         < flickable.contentHeight - 1

    implicitHeight: 32
    enabled: false
    opacity: moreBelow ? 1 : 0
    visible: opacity > 0
    Behavior on opacity { NumberAnimation { duration: NRDesign.reduceMotion ? 0 : 150 } }
    gradient: Gradient {
        GradientStop { position: 0; color: Brand.withOpacity(root.surface, 0) }
        GradientStop { position: 1; color: root.surface }
    }
}
