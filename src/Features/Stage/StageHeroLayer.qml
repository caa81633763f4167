import QtQuick
import Sorvex

// Flies a developed picture between its strip tile and the stage when the
// selection changes: the new frame's picture grows from its tile into the
// stage, the previous one settles back into its tile. Lay it over both; it
// takes no input. While a picture is in the air, `inboundId` (the stage's
// frame) and `outboundId` (the tile's frame) tell the two ends to hold back.
Item {
    id: root
    enabled: false
    z: 100
    property string inboundId
    property string outboundId

    readonly property var springCurve: NRDesign.springCurve(0.3, 0.7)
    readonly property int springDuration: NRDesign.springDuration(0.3, 0.7)

    /// `from` and `to` are stageFrames (either may be null); `stage` the
    /// stage item, `strip` the FilmStrip.
    function selectionChanged(from, to, stage, strip) {
        if (NRDesign.reduceMotion || !stage || !strip)
            return
        if (!to.isNull && to.state === StageState.Developed) {
            const tile = strip.tileItem(to.id)
            if (tile)
                inbound.launch(to, tile, stage, 12, stage.radius)
        }
        if (!from.isNull && from.id !== to.id && from.state === StageState.Developed) {
            const tile = strip.tileItem(from.id)
            if (tile)
                outbound.launch(from, stage, tile, stage.radius, 12)
        }
    }

    component Flight: Item {
        id: flight
        property stageFrame frame
        property Item source
        property Item target
        property real fromRadius
        property real toRadius
        property real progress: 0
        signal landed()
        visible: false

        function launch(f, src, dst, r0, r1) {
            travel.stop()
            frame = f
            source = src
            target = dst
            fromRadius = r0
            toRadius = r1
            progress = 0
            place()
            visible = true
            travel.start()
        }
        // Both ends may move while it flies (the strip scrolls), so the
        // path is measured afresh on every step.
        function place() {
            if (!source || !target)
                return
            // Mapping includes each end's own scale (the selected tile's 1.08).
            const a = source.mapToItem(root, 0, 0, source.width, source.height)
            const b = target.mapToItem(root, 0, 0, target.width, target.height)
            const t = progress
            x = a.x + (b.x - a.x) * t
            y = a.y + (b.y - a.y) * t
            width = a.width + (b.width - a.width) * t
            height = a.height + (b.height - a.height) * t
        }
        onProgressChanged: place()

        NumberAnimation {
            id: travel
            target: flight
            property: "progress"
            from: 0
            to: 1
            duration: root.springDuration
            easing.type: Easing.BezierSpline
            easing.bezierCurve: root.springCurve
            onFinished: {
                flight.visible = false
                flight.landed()
            }
        }

        RoundedClip {
            anchors.fill: parent
            radius: flight.fromRadius + (flight.toRadius - flight.fromRadius) * flight.progress
            PlaceholderArt { anchors.fill: parent; prompt: flight.frame.placeholderPrompt }
            Image {
                anchors.fill: parent
                visible: flight.visible && flight.frame.pictureUrl.toString() !== ""
                source: visible ? flight.frame.pictureUrl : ""
                asynchronous: true
                fillMode: Image.PreserveAspectCrop
                smooth: true
                // As on the stage: both draw the one texture of this picture,
                // which has its mipmap levels or not for both.
                mipmap: true
            }
        }
    }

    Flight {
        id: inbound
        onVisibleChanged: root.inboundId = visible ? frame.id : ""
    }
    Flight {
        id: outbound
        onVisibleChanged: root.outboundId = visible ? frame.id : ""
    }
}
