import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// Switches a composer between typing and hold-to-talk. A button that is not
// enabled is only dimmed: it still takes taps.
NRPressableButton {
    id: root
    property bool voiceMode: false
    property bool available: true
    objectName: "nrVoiceToggle"
    pressedScale: 0.92
    implicitWidth: 40
    implicitHeight: 40
    opacity: available ? 1 : 0.6
    containmentMask: surface.hitShape
    Accessible.name: voiceMode ? "切换到键盘输入" : "切换到语音输入"
    background: NRGlassCapsule { id: surface }
    contentItem: Item {
        NRIcon {
            anchors.centerIn: parent
            name: root.voiceMode ? "keyboard" : "mic"
            size: 17
            color: root.available ? Brand.primary : Brand.disabledInk
        }
    }
}
