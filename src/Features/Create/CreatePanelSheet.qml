import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// The sheet of the parameter panel named by the page's `activePanel`.
NRSheet {
    id: root
    required property CreatePageController page
    required property var draft
    required property var appState
    title: page.panels.activePanelTitle
    buttonTitle: "完成"
    closeOnOutsideClick: true
    minimumWidth: 520
    minimumHeight: 400
    visible: page.panels.activePanel !== ""
    onDismissed: page.panels.closePanel()

    ScrollView {
        id: scroll
        contentWidth: availableWidth
        ScrollBar.vertical.policy: ScrollBar.AsNeeded
        Item {
            width: scroll.availableWidth
            implicitHeight: loader.implicitHeight + 32
            Loader {
                id: loader
                x: 16
                y: 16
                width: parent.width - 32
                active: root.visible
                sourceComponent: {
                    switch (root.page.panels.activePanel) {
                    case "model": return enginePanel
                    case "size": return sizePanel
                    case "count": return countPanel
                    case "reference": return referencePanel
                    case "industry": return industryPanel
                    }
                    return null
                }
            }

            Component { id: enginePanel; EnginePanel { page: root.page } }
            Component { id: sizePanel; SizePanel { page: root.page; draft: root.draft } }
            Component { id: countPanel; CountPanel { page: root.page; draft: root.draft } }
            Component { id: referencePanel; ReferencePanel { page: root.page; draft: root.draft } }
            Component { id: industryPanel; IndustryPanel { page: root.page } }
        }
    }
}
