import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tidemark

// The panel's footer: preferences, rescan and quit.
RowLayout {
    id: footer
    required property PanelModel panel
    readonly property Style style: Style {}

    objectName: "footer"
    Layout.fillWidth: true
    FooterLink {
        text: Localization.preferencesAndAccount
        onClicked: footer.panel.openPreferences()
    }
    Item {
        Layout.fillWidth: true
    }
    AbstractButton {
        id: rescanButton
        Accessible.onPressAction: {
            if (rescanButton.enabled)
                rescanButton.clicked();
        }
        text: Localization.rescanDevices
        enabled: footer.panel.canRescan
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        Accessible.name: Localization.spoken(text)
        implicitWidth: 16
        implicitHeight: 16
        contentItem: Symbol {
            name: "arrow.clockwise"
            color: footer.panel.isScanning ? footer.style.accent
                                           : (rescanButton.hovered ? footer.style.text : footer.style.secondary)
            size: 14
            opacity: rescanButton.enabled || footer.panel.isScanning ? 1 : 0.5
        }
        onClicked: footer.panel.scanDeviceManually()
        FocusRing {
            control: rescanButton
        }
    }
    Item {
        Layout.fillWidth: true
    }
    // During an upload the panel asks first (see PanelDialogs).
    FooterLink {
        text: Localization.quit
        onClicked: footer.panel.requestQuit()
    }
}
