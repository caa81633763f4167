import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// "分享" of a detail view's glass action bar: a menu with "复制图片链接" (the
// media's address to the clipboard) and "存储为文件…", which asks the host to
// run its own save (`saveRequested`). Give it the media's address and kind:
//
//     ShareMenuButton { url: controller.currentImageUrl; onSaveRequested: controller.save() }
NRGlassActionButton {
    id: root
    property url url
    property int kind: MediaShare.Image
    /// Whether the host can save the media now.
    property bool canSave: true
    signal saveRequested()

    icon.name: "square.and.arrow.up"
    title: "分享"
    enabled: share.canCopyLink || root.canSave
    onClicked: menu.popup(root, 0, -menu.implicitHeight - 6)

    MediaShare {
        id: share
        url: root.url
        kind: root.kind
    }
    NRMenu {
        id: menu
        NRMenuItem {
            text: share.copyLinkTitle
            icon.name: "link"
            enabled: share.canCopyLink
            onTriggered: share.copyLink()
        }
        NRMenuItem {
            text: share.saveTitle
            icon.name: "square.and.arrow.down"
            enabled: root.canSave
            onTriggered: root.saveRequested()
        }
    }
}
