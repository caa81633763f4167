pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// The console's row: industry controls (in industry
// mode), the polish capsule and the four parameter capsules.
Item {
    id: root
    required property CreatePageController page
    property bool polishLoading: false
    signal polishRequested()

    implicitHeight: row.implicitHeight

    // The capsules wrap onto a second line where the console is too narrow
    // for one: every setting stays in view with its whole title.
    Flow {
        id: row
        objectName: "capsuleRow"
        width: parent.width
        spacing: 8

        IndustryContextChip {
            objectName: "industryChip"
            visible: root.page.industryMode.industryActive
            page: root.page
        }
        Repeater {
            model: root.page.industryMode.styleChips
            delegate: NRChip {
                required property string modelData
                title: modelData
                onClicked: root.page.industryMode.appendStylePrompt(modelData)
            }
        }
        NRParamCapsule {
            objectName: "negativeCapsule"
            // A long negative prompt is elided within the row, never wider.
            width: Math.min(implicitWidth, row.width)
            visible: root.page.industryMode.industryActive
            icon.name: "hand.raised"
            title: root.page.industryMode.negativeCapsuleTitle
            minHeight: 44
            Accessible.name: root.page.industryMode.negativeCapsuleAccessibleName
            onClicked: root.page.industryMode.openNegativeSheet()
        }
        Item {
            visible: root.page.industryMode.industryActive
            width: 9; height: 32
            Rectangle { x: 4; y: 7; width: 1; height: 18; color: Brand.withOpacity(Brand.primary, 0.15) }
        }
        CreatePolishCapsule {
            objectName: "polishCapsule"
            page: root.page
            loading: root.polishLoading
            onClicked: root.polishRequested()
        }
        NRParamCapsule {
            objectName: "engineCapsule"
            icon.name: "cpu"
            title: root.page.submitFlow.engineLabel
            highlighted: true
            minHeight: 32
            onClicked: root.page.panels.openPanel("model")
        }
        NRParamCapsule {
            objectName: "sizeCapsule"
            icon.name: "aspectratio"
            title: root.page.submitFlow.sizeSummary
            minHeight: 32
            onClicked: root.page.panels.openPanel("size")
        }
        NRParamCapsule {
            objectName: "countCapsule"
            icon.name: "square.stack.3d.up"
            title: root.page.submitFlow.countTitle
            minHeight: 32
            onClicked: root.page.panels.openPanel("count")
        }
        NRParamCapsule {
            objectName: "referenceCapsule"
            icon.name: "photo.badge.plus"
            title: root.page.submitFlow.referenceTitle
            minHeight: 32
            onClicked: root.page.panels.openPanel("reference")
        }
    }
}
