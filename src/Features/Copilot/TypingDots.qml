import QtQuick
import Sorvex

// Three dots stepping in turn while a reply has produced nothing yet, in the
// assistant bubble's chrome. With reduce motion they stay still and dim.
Item {
    id: root
    property double seconds: CopilotRowKit.nowSeconds()
    readonly property int active: CopilotRowKit.activeDot(seconds, NRDesign.reduceMotion)
    implicitWidth: dots.implicitWidth + 28
    implicitHeight: dots.implicitHeight + 24
    Accessible.role: Accessible.Indicator
    Accessible.name: "正在输入"

    Timer {
        interval: 450
        repeat: true
        running: !NRDesign.reduceMotion && root.visible
        onTriggered: root.seconds = CopilotRowKit.nowSeconds()
    }
    CopilotBubbleShape {
        anchors.fill: parent
        color: Brand.withOpacity(Brand.primary, 0.08)
        topLeft: 6
    }
    Row {
        id: dots
        anchors.centerIn: parent
        spacing: 5
        Repeater {
            model: 3
            Rectangle {
                required property int index
                width: 7
                height: 7
                radius: 3.5
                color: Brand.secondary
                opacity: root.active === index ? 1 : 0.3
                scale: root.active === index ? 1.2 : 1
            }
        }
    }
}
