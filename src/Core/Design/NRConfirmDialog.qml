import QtQuick
import Sorvex

// A modal question with a cancel button and one confirming button (in the
// danger colour when `destructive`; left out when not `showConfirm`). Either
// button closes it; the confirming one then emits `confirmed`.
NRDialog {
    id: root
    property string confirmTitle: "确定"
    property bool showConfirm: true
    signal confirmed()

    destructive: true
    primaryTitle: confirmTitle
    showPrimary: showConfirm
    onPrimaryClicked: root.confirmed()
}
