import QtQuick
import QtQuick.Controls
import Tidemark

// A small coloured tag: the text in its colour on the same colour, faded.
Label {
    id: tag
    property color tint: "gray"
    property real backgroundOpacity: 0.15
    property int textSize: 8
    property bool bold: true
    readonly property Style style: Style {}

    color: tint
    // Never below the smallest text size, whatever a caller asks for.
    font.pixelSize: Math.max(textSize, style.smallSize)
    font.bold: bold
    leftPadding: 4
    rightPadding: 4
    topPadding: 1
    bottomPadding: 1
    background: Rectangle {
        radius: 3
        color: Qt.rgba(tag.tint.r, tag.tint.g, tag.tint.b, tag.backgroundOpacity)
    }
}
