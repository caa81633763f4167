import QtQuick
import Sorvex

// The window's content: one continuous backdrop, exactly one of the splash,
// the sign-in screen and the signed-in content (cross-faded in 0.3 s), the
// window's recharge sheet, the toast and charge-notice overlays and the notice
// about local conversations, which hold on every screen.
Item {
    id: root
    readonly property int screen: App.root.screen

    // Glass on every screen shows the backdrop blurred.
    property Item nrBackdrop: auroraBackdrop
    NRBackdrop { id: auroraBackdrop; sourceItem: aurora }

    AuroraBackground {
        id: aurora
        anchors.fill: parent
        spotlight: App.root.spotlight
    }

    component ScreenSlot: Loader {
        id: slot
        required property int shows
        readonly property bool shown: root.screen === shows
        anchors.fill: parent
        // A screen shown anew starts from scratch; it is dropped once faded out.
        active: shown || opacity > 0
        visible: opacity > 0
        opacity: shown ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }
    }

    ScreenSlot {
        objectName: "splashSlot"
        shows: RootController.Splash
        sourceComponent: SplashView {}
    }
    ScreenSlot {
        objectName: "signInSlot"
        shows: RootController.SignIn
        sourceComponent: LoginView {}
    }
    ScreenSlot {
        objectName: "mainSlot"
        shows: RootController.Main
        sourceComponent: MacSplitView {}
    }

    RechargeSheet {}
    ToastHost {}
    NRChargeNoticeHost { objectName: "chargeNoticeHost" }
    GuestSessionNotice {}
}
