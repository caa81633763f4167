import QtQuick
import Sorvex

// The three darkroom phase words, each shown 2.5 s while on screen; the next
// enters from below as the last leaves upward (a plain fade under reduce motion).
Item {
    id: root
    property font font: NRType.footnote
    property color tint: Brand.primary
    property int index: 0
    readonly property var phases: ["调配显影液", "曝光中", "定影中"]
    implicitWidth: measure.implicitWidth
    implicitHeight: measure.implicitHeight
    clip: true

    Text { id: measure; visible: false; font: root.font; text: root.phases[root.index] }

    Timer {
        interval: 2500
        repeat: true
        running: root.visible && root.Window.window !== null
        onTriggered: root.index = (root.index + 1) % 3
    }
    onIndexChanged: {
        const old = current.text
        leaving.text = old
        current.text = phases[index]
        swap.restart()
    }

    Text {
        id: leaving
        anchors.horizontalCenter: parent.horizontalCenter
        font: root.font
        color: root.tint
        textFormat: Text.PlainText
        opacity: 0
    }
    Text {
        id: current
        objectName: "nr-phase-" + root.index
        anchors.horizontalCenter: parent.horizontalCenter
        font: root.font
        color: root.tint
        textFormat: Text.PlainText
        text: root.phases[0]
        Accessible.name: text
    }
    ParallelAnimation {
        id: swap
        readonly property real travel: NRDesign.reduceMotion ? 0 : root.height
        NumberAnimation { target: leaving; property: "opacity"; from: 1; to: 0; duration: 350; easing.type: Easing.InOutQuad }
        NumberAnimation { target: leaving; property: "y"; from: 0; to: -swap.travel; duration: 350; easing.type: Easing.InOutQuad }
        NumberAnimation { target: current; property: "opacity"; from: 0; to: 1; duration: 350; easing.type: Easing.InOutQuad }
        NumberAnimation { target: current; property: "y"; from: swap.travel; to: 0; duration: 350; easing.type: Easing.InOutQuad }
    }
}
