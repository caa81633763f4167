import QtQuick
import Sorvex

// The conversation list as a sheet: "会话" with "完成", closed by every action
// that opens or starts a conversation.
NRSheet {
    id: sheet
    title: "会话"
    buttonTitle: "完成"
    idealWidth: 680
    idealHeight: 720
    minimumWidth: 560
    minimumHeight: 480

    CopilotSessionsView {
        anchors.fill: parent
        embedded: false
        onCloseRequested: sheet.close()
    }
}
