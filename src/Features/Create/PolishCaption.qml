import QtQuick
import Sorvex

// A section caption of the polishing sheet: small monospaced capitals.
Text {
    textFormat: Text.PlainText
    font.family: NRType.monoLabel.family
    font.pixelSize: NRType.monoLabel.pixelSize
    font.weight: NRType.monoLabel.weight
    font.letterSpacing: NRType.monoTracking
    font.capitalization: Font.AllUppercase
    color: Brand.secondary
}
