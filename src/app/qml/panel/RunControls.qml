import QtQuick
import QtQuick.Layouts
import Tidemark

// The run's buttons: cancel and pause or continue while it uploads, else the button that starts one.
ColumnLayout {
    id: controls
    required property PanelModel panel
    readonly property Style style: Style {}

    spacing: 0
    Layout.fillWidth: true

    RowLayout {
        id: runControls
        visible: controls.panel.isUploading
        spacing: 8
        Layout.fillWidth: true
        ActionButton {
            symbol: "xmark.circle.fill"
            text: Localization.cancelAll
            destructive: true
            Layout.fillWidth: true
            onClicked: controls.panel.cancelUpload()
        }
        ActionButton {
            symbol: controls.panel.isPaused ? "play.fill" : "pause.fill"
            text: controls.panel.isPaused ? Localization.continueUpload : Localization.pauseUpload
            prominent: controls.panel.isPaused
            fill: controls.style.greenFill
            Layout.fillWidth: true
            onClicked: controls.panel.isPaused ? controls.panel.resumeUpload() : controls.panel.pauseUpload()
        }
    }
    ActionButton {
        visible: !controls.panel.isUploading
        symbol: Auth.isAuthenticated ? "icloud.and.arrow.up.fill" : "key.fill"
        text: controls.panel.syncButtonTitle
        prominent: true
        bold: true
        padY: 5
        enabled: controls.panel.syncButtonEnabled
        Layout.fillWidth: true
        onClicked: controls.panel.startSyncSelectedItems()
    }
}
