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
    visible: RechargeCenter.isOpen
    onDismissed: RechargeCenter.close()

    Item {
        CreateHubController { id: hub }
        Loader {
            readonly property string page: hub.pageIfBuilt("Features/Profile/RechargeView.qml")
            anchors.fill: parent
            active: page !== ""
            source: page
        }
    }
}
