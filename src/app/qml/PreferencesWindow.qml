import QtQuick
import QtQuick.Window
import Tidemark

// The preferences window. Its title keeps the language it was created in.
Window {
    id: window
    width: 480
    height: 460
    minimumWidth: 480
    minimumHeight: 300
    color: view.style.windowBackground

    Component.onCompleted: title = "Tidemark " + Localization.preferencesTitle

    SettingsView {
        id: view
        anchors.fill: parent
    }
}
