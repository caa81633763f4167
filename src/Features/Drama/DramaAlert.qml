import QtQuick
import Sorvex

// A drama question that follows a page state: it opens while `shown` holds
// and reports `dismissed` once it has closed, after its confirming action.
NRConfirmDialog {
    id: alert
    property bool shown: false
    signal dismissed()

    onShownChanged: {
        if (shown)
            open()
        else if (visible)
            close()
    }
    Component.onCompleted: if (shown) open()
    // Later: "确定" runs on the pending question before it is cleared.
    onClosed: Qt.callLater(() => alert.dismissed())
}
