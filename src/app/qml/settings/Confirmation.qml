import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tidemark

// A save's confirmation beside its button; wraps within the row rather than widening the form.
Label {
    readonly property Style style: Style {}

    color: style.green
    font.pixelSize: style.captionSize
    wrapMode: Text.Wrap
    Layout.fillWidth: true
}
