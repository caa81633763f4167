import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Sorvex

// The kit's pop-up menu: a rounded card of the window's surface with a
// hairline edge and a soft shadow, holding `NRMenuItem` rows. It keeps 8
// points clear of the window's edges. `popupBelow(item)` opens it under an
// item, right edges aligned, as a menu from the title bar's tools opens.
//
//     NRPressableButton {
//         id: more
//         onClicked: menu.popupBelow(more)
//         NRMenu {
//             id: menu
//             NRMenuItem { text: "重命名"; onTriggered: … }
//             NRMenuItem { text: "删除"; destructive: true; onTriggered: … }
//         }
//     }
Menu {
    id: root
    /// The narrowest the card is drawn; it widens for a longer title.
    property real minimumWidth: 168

    margins: 8
    padding: 6
    overlap: 0
    implicitWidth: Math.max(minimumWidth, contentWidth + leftPadding + rightPadding)
    delegate: NRMenuItem { }

    /// Opens under `item`, right-aligned with it, `gap` points below.
    function popupBelow(item, gap) {
        const below = gap === undefined ? 6 : gap
        root.popup(item, item.width - root.width, item.height + below)
    }

    contentItem: ListView {
        implicitHeight: contentHeight
        implicitWidth: {
            let widest = 0
            for (let i = 0; i < count; ++i) {
                const entry = root.itemAt(i)
                if (entry)
                    widest = Math.max(widest, entry.implicitWidth)
            }
            return widest
        }
        model: root.contentModel
        interactive: Window.window ? contentHeight + root.topPadding + root.bottomPadding > Window.window.height : false
        clip: true
        spacing: 2
        currentIndex: root.currentIndex
        ScrollIndicator.vertical: ScrollIndicator { }
    }

    background: Item {
        implicitWidth: root.minimumWidth
        implicitHeight: 40
        NRShadow {
            anchors.fill: parent
            radius: 12
            blur: 14
            offsetY: 4
            color: Qt.rgba(0, 0, 0, Brand.dark ? 0.45 : 0.16)
        }
        Rectangle {
            anchors.fill: parent
            radius: 12
            antialiasing: true
            color: Brand.windowBackground
            border.width: 1
            border.color: Brand.hairline
        }
    }

    // The window stays as it is behind an open menu.
    T.Overlay.modal: Item { }
    T.Overlay.modeless: Item { }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: NRDesign.reduceMotion ? 0 : 120 }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: NRDesign.reduceMotion ? 0 : 90 }
    }
}
