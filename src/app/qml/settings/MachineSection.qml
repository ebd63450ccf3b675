import QtQuick
import QtQuick.Layouts
import Tidemark

// This machine: start at login, and where the secrets live.
ColumnLayout {
    id: machine
    required property SystemPreferences system
    readonly property Style style: Style {}

    spacing: 6
    Layout.fillWidth: true
    ToggleSwitch {
        id: startAtLoginSwitch
        text: Localization.startAtLogin
        checked: machine.system.startAtLogin
        font.pixelSize: machine.style.subheadlineSize
        padding: 0
        focusPolicy: Qt.StrongFocus
        onToggled: {
            machine.system.startAtLogin = checked
            // The entry on disk decides, also when writing it failed.
            checked = Qt.binding(() => machine.system.startAtLogin)
        }
        Accessible.onPressAction: {
            toggle();
            toggled();
        }
        Accessible.onToggleAction: {
            toggle();
            toggled();
        }
        FocusRing {
            control: startAtLoginSwitch
        }
    }
    FieldLabel {
        text: machine.system.secretStorageText
        // A long path breaks anywhere rather than running past the window.
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        Layout.fillWidth: true
    }
}
