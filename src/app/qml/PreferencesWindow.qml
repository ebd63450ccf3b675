import QtQuick
import QtQuick.Window
import Tidemark

// The preferences window; its title follows the interface language like every other text.
Window {
    id: window
    width: 480
    height: 460
    minimumWidth: 480
    minimumHeight: 300
    color: view.style.windowBackground

    title: "Tidemark " + Localization.preferencesTitle

    SettingsView {
        id: view
        anchors.fill: parent
    }
}
