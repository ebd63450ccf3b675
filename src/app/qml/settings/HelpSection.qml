import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tidemark

// Where to create the credentials.
RowLayout {
    id: help
    required property SettingsForm form
    readonly property Style style: Style {}

    spacing: 6
    Layout.fillWidth: true
    Symbol {
        name: "questionmark.circle"
        color: help.style.secondary
        size: 12
    }
    Label {
        text: Localization.helpGuide
        color: help.style.secondary
        font.pixelSize: help.style.caption2Size
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    AbstractButton {
        id: guideLink
        text: Localization.viewGuide
        contentItem: Label {
            text: guideLink.text
            color: help.style.accent
            font.pixelSize: help.style.caption2Size
            font.underline: guideLink.hovered || guideLink.visualFocus
        }
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.Link
        Accessible.onPressAction: clicked()
        onClicked: DesktopServices.openUrl(help.form.credentialsConsoleUrl)
        FocusRing {
            control: guideLink
        }
    }
}
