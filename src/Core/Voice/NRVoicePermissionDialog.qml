import QtQuick
import Sorvex

// The alert of a page whose voice input could not start. It offers to open
// the desktop's sound settings only where the desktop has them; elsewhere it
// keeps its explanation with the cancel button alone.
NRConfirmDialog {
    id: root
    required property NRVoiceFlow flow

    objectName: "voicePermissionDialog"
    title: "无法使用语音功能"
    message: "请到系统设置开启「麦克风」和「语音识别」权限后再试。按住说话要用麦克风录音，并把语音实时转成文字。"
    confirmTitle: "去设置开启"
    destructive: false
    onConfirmed: NRVoicePermission.openSettings()
    onClosed: root.flow.permissionDenied = false

    Connections {
        target: root.flow
        function onPermissionDeniedChanged() {
            if (!root.flow.permissionDenied)
                return
            // Looked up each time: a settings program may have been installed meanwhile.
            root.showConfirm = NRVoicePermission.canOpenSettings()
            root.open()
        }
    }
}
