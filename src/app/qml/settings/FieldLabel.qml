import QtQuick
import QtQuick.Controls
import Tidemark

// The label above a field of the preferences, and their small print.
Label {
    readonly property Style style: Style {}

    color: style.secondary
    font.pixelSize: style.captionSize
}
