import QtQuick
import Qt5Compat.GraphicalEffects as GE
import Sorvex

// The large framed area on which one image job develops: empty (the three
// steps and a sample prompt), running, failed, or the developed picture.
// `frame` is a stageFrame (a null frame shows the empty stage); `heroLayer`
// (a StageHeroLayer shared with the film strip, or null) flies pictures
// between the strip and the stage; `inspireHandler`, a function taking the
// sample prompt, makes the sample card clickable.
Item {
    id: root
    property stageFrame frame
    property var heroLayer: null
    property var inspireHandler: null
    property real radius: 16
    property string inspireSpell: StageKit.randomSpell(null)

    readonly property int stageState: frame.state
    // Only a change of frame id makes a new picture view (and resets its zoom).
    readonly property string developedId: stageState === StageState.Developed ? frame.id : ""
    readonly property bool effectsAvailable: GraphicsInfo.api !== GraphicsInfo.Software
                                             && GraphicsInfo.api !== GraphicsInfo.Unknown

    function inspire() {
        if (typeof root.inspireHandler !== "function")
            return
        const spell = root.inspireSpell
        root.inspireHandler(spell)
        root.inspireSpell = StageKit.randomSpell(spell)
    }

    RoundedClip {
        anchors.fill: parent
        radius: root.radius

        Rectangle {
            anchors.fill: parent
            color: Brand.stageSurface
            Behavior on color { ColorAnimation { duration: 250; easing.type: Easing.InOutQuad } }
        }
        // A faint darkening around the middle, in the light appearance only.
        GE.RadialGradient {
            anchors.fill: parent
            visible: !Brand.dark && root.effectsAvailable
            horizontalRadius: 520
            verticalRadius: 520
            gradient: Gradient {
                GradientStop { position: 0.0; color: Qt.rgba(23 / 255, 23 / 255, 15 / 255, 0.07) }
                GradientStop { position: 120 / 520; color: Qt.rgba(23 / 255, 23 / 255, 15 / 255, 0.07) }
                GradientStop { position: 1.0; color: "transparent" }
            }
        }

        StageEmptyState {
            anchors.fill: parent
            visible: root.stageState === StageState.Empty
            spell: root.inspireSpell
            inspireHandled: typeof root.inspireHandler === "function"
            onInspireClicked: root.inspire()
        }
        Loader {
            anchors.fill: parent
            active: root.stageState === StageState.Active
            sourceComponent: StageActiveState { frame: root.frame }
        }
        Loader {
            anchors.fill: parent
            active: root.stageState === StageState.Failed
            sourceComponent: StageFailedState { frame: root.frame }
        }
        Repeater {
            model: root.developedId !== "" ? [root.developedId] : []
            StageDevelopedImage {
                objectName: "stagePicture"
                width: root.width
                height: root.height
                frame: root.frame
                // While its picture flies in from the strip, the stage holds its place.
                opacity: root.heroLayer && root.heroLayer.inboundId === root.frame.id ? 0 : 1
            }
        }
    }

    // The border: a danger stroke on the outline for a failed job, else the
    // diagonal hairline inside the edge.
    Rectangle {
        anchors.fill: parent
        anchors.margins: -0.75
        visible: root.stageState === StageState.Failed
        radius: root.radius + 0.75
        color: "transparent"
        border.width: 1.5
        border.color: Brand.withOpacity(Brand.danger, 0.7)
        antialiasing: true
    }
    NREdgeStroke {
        anchors.fill: parent
        visible: root.stageState !== StageState.Failed
        radius: root.radius
        lineWidth: 1
        diagonal: true
        startColor: Brand.glassEdgeTop
        endColor: Brand.glassEdgeBottom
    }
}
