import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// A progress bar in the kit's colours: a lime fill on a faint track that
// follows the appearance (the basic style's track stays near white in dark).
ProgressBar {
    palette.dark: Brand.lime
    palette.midlight: Brand.withOpacity(Brand.primary, 0.12)
}
