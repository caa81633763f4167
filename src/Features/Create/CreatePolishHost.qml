import QtQuick
import Sorvex

// The prompt polish run of the page and the sheet that shows it.
Item {
    id: root
    required property CreatePageController page
    required property var draft
    required property var appState
    readonly property bool loading: polish.optimizeLoading
    function run() { polish.start() }

    PromptPolishRun {
        id: polish
        draft: root.draft
        appState: root.appState
    }
    PromptOptimizeSheet {
        objectName: "polishSheet"
        flow: polish.optimizeFlow
        promptRule: root.page.submitFlow.promptRule
        onReplace: text => polish.onReplace(text)
        onAppend: text => polish.onAppend(text)
        onDismissed: polish.optimizeFlow = null
    }
}
