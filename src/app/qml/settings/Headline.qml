import QtQuick
import QtQuick.Controls
import Tidemark

// The title of a preferences section.
Label {
    readonly property Style style: Style {}

    color: style.text
    font.pixelSize: style.headlineSize
    font.bold: true
}
