import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tidemark

// The preferences' title and what they are for.
RowLayout {
    id: header
    readonly property Style style: Style {}

    spacing: 12
    Layout.fillWidth: true
    Symbol {
        name: "key.fill"
        color: header.style.accent
        size: 24
    }
    ColumnLayout {
        spacing: 2
        Layout.fillWidth: true
        Label {
            color: header.style.text
            text: "Google Drive " + Localization.preferencesTitle
            font.pixelSize: header.style.title3Size
            font.bold: true
        }
        Label {
            text: Localization.credentialsSubheader
            color: header.style.secondary
            font.pixelSize: header.style.captionSize
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
}
