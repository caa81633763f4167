import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// A page for looking at the conversation list on fixture rows (development
// only: -sessionsHarness embedded|sheet, optionally with -signedin or -archived).
ApplicationWindow {
    id: window
    width: 980
    height: 760
    visible: true
    title: "Sorvex sessions harness"
    color: Brand.windowBackground

    readonly property string presentation: CopilotSessionsFixtures.presentationFromArguments()

    // A store of its own, so the harness never touches the conversations kept here.
    readonly property CopilotStore store: CopilotSessionsFixtures.harnessStore()

    Component.onCompleted: {
        CopilotSessionsFixtures.populate(window.store, CopilotSessionsFixtures.stateFromArguments())
        if (window.presentation === "sheet")
            sheet.open()
    }

    Row {
        anchors.fill: parent
        visible: window.presentation === "embedded"
        CopilotSessionsView {
            width: 300
            height: parent.height
            embedded: true
            store: window.store
            appState: null
        }
        Rectangle { width: 0.5; height: parent.height; color: Brand.hairline }
    }

    NRSheet {
        id: sheet
        title: "会话"
        buttonTitle: "完成"
        idealWidth: 680
        idealHeight: 720
        CopilotSessionsView {
            anchors.fill: parent
            store: window.store
            appState: null
            onCloseRequested: sheet.close()
        }
    }
}
