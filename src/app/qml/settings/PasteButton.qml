import QtQuick
import QtQuick.Controls
import Tidemark

// Replaces a field of the preferences with the clipboard's text.
MiniButton {
    symbol: "doc.on.clipboard"
    text: Localization.paste
    textSize: 11
    implicitHeight: 26
    ToolTip.text: Accessible.name
    ToolTip.visible: hovered
    ToolTip.delay: 600
}
