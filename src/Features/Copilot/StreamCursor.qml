import QtQuick
import Sorvex

// The blinking caret behind a reply that is still arriving. Its phase follows
// the wall clock in half seconds; with reduce motion it stays solid.
Text {
    id: root
    property double seconds: CopilotRowKit.nowSeconds()
    text: "\u258D"
    textFormat: Text.PlainText
    font: NRType.callout
    color: Brand.lime
    opacity: CopilotRowKit.cursorOpacity(seconds, NRDesign.reduceMotion)
    Accessible.ignored: true
    Timer {
        interval: 500
        repeat: true
        running: !NRDesign.reduceMotion && root.visible
        onTriggered: root.seconds = CopilotRowKit.nowSeconds()
    }
}
