import QtQuick
import QtQuick.Layouts
import Tidemark

// Whether an inserted card is synced without a click; applies at once.
ColumnLayout {
    id: autoSync
    readonly property Style style: Style {}

    spacing: 6
    Layout.fillWidth: true
    ToggleSwitch {
        id: autoSyncSwitch
        text: Localization.autoSyncOnInsert
        checked: AutoSync.enabled
        font.pixelSize: autoSync.style.subheadlineSize
        padding: 0
        focusPolicy: Qt.StrongFocus
        onToggled: {
            AutoSync.enabled = checked
            checked = Qt.binding(() => AutoSync.enabled)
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
            control: autoSyncSwitch
        }
    }
    FieldLabel {
        text: Localization.autoSyncExplanation
        wrapMode: Text.WordWrap
        Layout.fillWidth: true
    }
}
