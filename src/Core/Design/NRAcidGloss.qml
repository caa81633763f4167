import QtQuick

// A glossy highlight over a solid capsule button: white 0.32 at the top, 0.06 a
// quarter down, nothing from the middle. Lay it over the label and fill.
Rectangle {
    radius: height / 2
    antialiasing: true
    gradient: Gradient {
        GradientStop { position: 0.0; color: Qt.rgba(1, 1, 1, 0.32) }
        GradientStop { position: 0.25; color: Qt.rgba(1, 1, 1, 0.06) }
        GradientStop { position: 0.5; color: "transparent" }
        GradientStop { position: 1.0; color: "transparent" }
    }
}
