import QtQuick
import Sorvex

// The window's recharge sheet: the price list page, over whatever page is on
// screen. Any page opens it with `RechargeCenter.open()`.
NRSheet {
    id: root
    objectName: "rechargeSheet"
    title: "充值"
    buttonTitle: "关闭"
    buttonOnLeading: true
    /// The session the price list shows the balance of (none in a bare harness).
    property AppState appState: null
    visible: RechargeCenter.isOpen
    onDismissed: RechargeCenter.close()

    Item {
        // Made when the sheet opens: the price list asks for prices when shown.
        Loader {
            anchors.fill: parent
            active: root.visible
            Component.onCompleted: setSource(PageRoutes.url(PageRoutes.Recharge),
                                             { appState: root.appState })
        }
    }
}
