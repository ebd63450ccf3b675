import QtQuick
import QtQuick.Controls
import Tidemark

// A text field in the scheme's colours: the platform palette is never asked, so a field stays dark in dark mode.
TextField {
    id: field
    readonly property Style style: Style {}

    color: style.text
    placeholderTextColor: style.secondary
    selectionColor: style.accentFill
    selectedTextColor: style.onFill
    font.pixelSize: style.subheadlineSize
    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 28
        radius: 5
        color: field.style.controlBackground
        border.width: field.activeFocus ? 2 : 1
        border.color: field.activeFocus ? field.style.accent : field.style.border
    }
}
