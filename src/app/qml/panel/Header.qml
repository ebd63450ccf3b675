import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tidemark

// The panel's header: the app and its Drive connection on the left, the connected storage on the right.
RowLayout {
    id: header
    required property PanelModel panel
    readonly property Style style: Style {}
    readonly property bool hasDevices: panel.connectedDeviceCount > 0
    // The language, read by every binding that builds a text with a function of Localization (see Style).
    readonly property string language: Localization.currentLanguageId

    spacing: 10
    Layout.fillWidth: true

    Item {
        Layout.preferredWidth: 28
        Layout.preferredHeight: 28
        Image {
            anchors.fill: parent
            visible: Formatters.appIconSource.length > 0
            source: Formatters.appIconSource
            sourceSize.width: 56
            sourceSize.height: 56
            fillMode: Image.PreserveAspectFit
        }
        Symbol {
            anchors.centerIn: parent
            visible: Formatters.appIconSource.length === 0
            name: "video.badge.waveform.fill"
            color: header.style.accent
            size: 20
        }
    }
    ColumnLayout {
        spacing: 2
        RowLayout {
            spacing: 6
            Label {
                color: header.style.text
                text: Localization.appName
                font.pixelSize: header.style.headlineSize
                font.bold: true
            }
            BadgeTag {
                text: "v1.2"
                tint: header.style.secondary
                textSize: 9
                color: header.style.text
            }
        }
        Label {
            text: Auth.isAuthenticated ? Localization.googleDriveConnected
                                       : (Auth.needsSignIn ? Localization.signInExpiredHeader
                                                           : Localization.googleDriveNotConnected)
            color: Auth.isAuthenticated ? header.style.secondary
                                        : (Auth.needsSignIn ? header.style.red : header.style.orange)
            font.pixelSize: header.style.caption2Size
        }
    }
    // Google refused the sign-in: the way back, right where the state shows.
    ActionButton {
        visible: Auth.needsSignIn === true
        text: Localization.signInAgain
        prominent: true
        onClicked: header.panel.openPreferences()
    }
    Item {
        Layout.fillWidth: true
    }
    Rectangle {
        implicitWidth: 8
        implicitHeight: 8
        radius: 4
        color: header.hasDevices ? header.style.green : header.style.orange
    }
    Label {
        text: header.hasDevices ? header.style.localized(header.language,
                                                         Localization.storageReadyCount(header.panel.connectedDeviceCount))
                                : Localization.waitingConnection
        color: header.style.secondary
        font.pixelSize: header.style.caption2Size
    }
}
