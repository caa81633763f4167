import QtQuick
import Sorvex

// An integer that rolls to each new value over 0.8 s ease-out (from 0 when it
// first appears); set at once under reduce motion. Plain digits, no grouping.
Text {
    id: root
    property var value: 0
    property real shown: 0
    readonly property real target: Number(value)
    text: NRDesign.plainInteger(Math.round(shown))
    textFormat: Text.PlainText
    color: Brand.primary
    Accessible.name: NRDesign.plainInteger(value)

    function roll() {
        if (shown === target)
            return
        if (NRDesign.reduceMotion) {
            anim.stop()
            shown = target
            return
        }
        anim.from = shown
        anim.to = target
        anim.restart()
    }
    onTargetChanged: roll()
    Component.onCompleted: roll()
    NumberAnimation { id: anim; target: root; property: "shown"; duration: 800; easing.type: Easing.OutQuad }
}
