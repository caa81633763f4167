pragma Singleton
import QtQuick

// The seven named fonts. Sizes are points, which Qt Quick draws as logical pixels.
QtObject {
    readonly property font largeTitle: Qt.font({ pixelSize: 34, weight: Font.Bold })
    readonly property font title2: Qt.font({ pixelSize: 22, weight: Font.Bold })
    readonly property font title3: Qt.font({ pixelSize: 20, weight: Font.DemiBold })
    readonly property font headline: Qt.font({ pixelSize: 17, weight: Font.DemiBold })
    readonly property font callout: Qt.font({ pixelSize: 16, weight: Font.Normal })
    readonly property font footnote: Qt.font({ pixelSize: 13, weight: Font.Normal })
    readonly property font monoLabel: Qt.font({ family: "monospace", pixelSize: 11, weight: Font.Medium })

    // The platform's semantic text styles that the controls name.
    readonly property int bodySize: 13
    readonly property int subheadlineSize: 11
    readonly property int captionSize: 10
    readonly property int caption2Size: 10
    readonly property real monoTracking: 1.32

    // Icon boxes. Our icons keep a margin inside their box, so a symbol that
    // stands beside body, callout or headline text (tabs, rows, buttons) gets
    // a 16-point box and draws as tall as the text; beside footnote and
    // caption text (capsules, chips, small marks) a 14-point box.
    readonly property int iconSize: 16
    readonly property int smallIconSize: 14

    // The height of a line of footnote text that holds Chinese. A line of
    // Latin letters only is laid out in the Latin font's shorter line, so a
    // control sized by its one line of text (a capsule) takes this height
    // instead, and capsules side by side match whatever their titles hold.
    readonly property real footnoteLineHeight: Math.ceil(footnoteLine.height)
    readonly property TextMetrics footnoteLine: TextMetrics {
        font: Qt.font({ pixelSize: 13, weight: Font.Medium })
        text: "字"
    }

    function withWeight(base: font, weight: int): font {
        return Qt.font({ family: base.family, pixelSize: base.pixelSize, weight: weight })
    }
}
