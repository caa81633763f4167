import QtQuick
import Sorvex

// The recharge page in a sheet, opened from the insufficient-credits alert.
CreateSheet {
    id: root
    required property CreatePageController page
    title: "充值"
    buttonTitle: "关闭"
    buttonOnLeading: true
    minimumWidth: 480
    minimumHeight: 380
    visible: page.submitFlow.showRechargeSheet
    onDismissed: page.submitFlow.showRechargeSheet = false
    readonly property string rechargePage: hub.pageIfBuilt("Features/Profile/RechargeView.qml")

    CreateHubController { id: hub }
    Loader {
        anchors.fill: parent
        active: root.visible && root.rechargePage !== ""
        source: root.rechargePage
    }
}
