import QtQuick
import Sorvex

// The window's content: one continuous backdrop, exactly one of the splash,
// the sign-in screen and the signed-in content (cross-faded in 0.3 s), the
// window's recharge sheet, the toast and charge-notice overlays and the notice
// about local conversations, which hold on every screen.
//
// Only the splash is part of this file. Everything else is loaded by file
// name when it is first needed, so that neither its objects nor its types
// (and theirs, down the tree) cost anything before: the screens when shown,
// the overlays just after the first frame, the recharge sheet when it is
// first opened, the notice when there is one.
// (Not asynchronously: the window incubates only while it draws, and a
// window at rest draws nothing.)
Item {
    id: root
    readonly property int screen: App.root.screen
    // The screen past the splash is in whole: its fade-in is over.
    readonly property bool settled: screen === RootController.SignIn ? signInSlot.opacity === 1
                                  : screen === RootController.Main ? mainSlot.opacity === 1 : false

    // Glass on every screen shows the backdrop: the aurora's own quarter-size
    // layer, already softer than any blur of it.
    property Item nrBackdrop: auroraBackdrop
    NRBackdrop { id: auroraBackdrop; sourceItem: aurora; sourceLayer: aurora.quarterLayer; blurs: false }

    // The sign-in screen's ground is this one, with the spotlight and the lime
    // glow from the bottom-leading corner, coming and going with the screen:
    // a full-window aurora of its own would cost every frame of it a second
    // picture of the window's size, hidden but for that glow.
    AuroraBackground {
        id: aurora
        anchors.fill: parent
        spotlightLevel: Math.max(App.root.spotlight ? 1 : 0, signInSlot.opacity)
        glowColor: Brand.withOpacity(Brand.lime, 0.14 * signInSlot.opacity)
        glowRadius: 520
    }

    // The opacity of a screen coming in one 60 Hz frame into its fade.
    readonly property real firstFadeStep: {
        const progress = 1000 / 60 / 300
        return 2 * progress * progress // ease-in-out, first half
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
        Behavior on opacity {
            id: fade
            NumberAnimation {
                duration: 300
                easing.type: Easing.InOutQuad
                // A screen coming in starts a frame into its fade, so that the
                // frame drawn as it is made already shows it: from nothing, that
                // frame would show none of it, and the next would wait for the
                // animation clock's first tick.
                from: fade.targetValue > 0 ? Math.max(slot.opacity, root.firstFadeStep) : slot.opacity
            }
        }
    }

    ScreenSlot {
        objectName: "splashSlot"
        shows: RootController.Splash
        sourceComponent: SplashView {}
    }
    ScreenSlot {
        id: signInSlot
        objectName: "signInSlot"
        shows: RootController.SignIn
        source: PageRoutes.url(PageRoutes.SignIn)
    }
    ScreenSlot {
        id: mainSlot
        objectName: "mainSlot"
        shows: RootController.Main
        source: "SectionSplitView.qml"
    }

    // Made the first time a page opens it; kept, as it shows and hides itself
    // with RechargeCenter.
    LazyLoader {
        anchors.fill: parent
        shown: RechargeCenter.isOpen
        file: Qt.resolvedUrl("RechargeSheet.qml")
        properties: ({ appState: App.appState })
    }

    // The overlays are made with their first toast or notice; kept, as they
    // show and hide themselves with their centres.
    LazyLoader {
        anchors.fill: parent
        z: 1000
        shown: ToastCenter.active
        file: Qt.resolvedUrl("../Core/Design/ToastHost.qml")
        properties: ({ objectName: "toastHost" })
    }
    LazyLoader {
        anchors.fill: parent
        z: 1001
        shown: ChargeNoticeCenter.active
        file: Qt.resolvedUrl("../Core/Design/NRChargeNoticeHost.qml")
        properties: ({ objectName: "chargeNoticeHost" })
    }
    // Made once there is a notice to show; kept, as it closes itself.
    LazyLoader {
        anchors.fill: parent
        z: 1002
        shown: App.appState.guestSessionNotice > 0
        file: Qt.resolvedUrl("GuestSessionNotice.qml")
    }
}
