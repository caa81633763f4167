pragma Singleton
import QtQuick
import Sorvex

// Spring presets as easing curves (see NRDesign.springCurve) and the shared
// durations of the motion kit.
QtObject {
    // Press and selection feedback: response 0.3 s, damping fraction 0.6.
    readonly property var pressCurve: NRDesign.springCurve(0.3, 0.6)
    readonly property int pressDuration: NRDesign.springDuration(0.3, 0.6)
    // Toast entrance: 0.3 / 0.8; charge notice: 0.32 / 0.8; its card: 0.38 / 0.78.
    readonly property var toastCurve: NRDesign.springCurve(0.3, 0.8)
    readonly property int toastDuration: NRDesign.springDuration(0.3, 0.8)
    readonly property var noticeCurve: NRDesign.springCurve(0.32, 0.8)
    readonly property int noticeDuration: NRDesign.springDuration(0.32, 0.8)
    readonly property var noticeCardCurve: NRDesign.springCurve(0.38, 0.78)
    readonly property int noticeCardDuration: NRDesign.springDuration(0.38, 0.78)
}
