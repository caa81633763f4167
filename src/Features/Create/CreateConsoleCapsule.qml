import QtQuick
import Sorvex

// A parameter capsule of the console, as wide as its title needs.
NRParamCapsule {
    id: root
    TextMetrics {
        id: metrics
        font: NRType.withWeight(NRType.footnote, Font.Medium)
        text: root.title
    }
    implicitWidth: Math.ceil(metrics.advanceWidth) + 12 + 6 + 24 + 2
}
