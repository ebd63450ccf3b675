import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tidemark

// The connected volumes, one card each; a hint to connect one while there is none.
ColumnLayout {
    id: storage
    required property PanelModel panel
    readonly property Style style: Style {}

    spacing: 6
    Layout.fillWidth: true

    Repeater {
        model: storage.panel.storageCards
        // The delegate reads this file's root by its id, which qmllint of Qt 6.4 does not follow into delegates.
        delegate: StorageCard {
            required property var modelData
            volume: modelData
            scanning: storage.panel.isScanning // qmllint disable unqualified
            Layout.fillWidth: true
            onVerifyRequested: storage.panel.verifyCard(modelData.id) // qmllint disable unqualified
            onEjectRequested: storage.panel.ejectCard(modelData.id) // qmllint disable unqualified
        }
    }
    Rectangle {
        visible: storage.panel.connectedDeviceCount <= 0
        radius: 8
        color: storage.style.controlBackground
        Layout.fillWidth: true
        implicitHeight: noDeviceRow.implicitHeight + 16
        RowLayout {
            id: noDeviceRow
            anchors.fill: parent
            anchors.margins: 8
            spacing: 10
            Symbol {
                name: "cable.connector.slash"
                color: storage.style.secondary
                size: 20
                Layout.preferredWidth: 26
            }
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                Label {
                    color: storage.style.text
                    text: Localization.noDeviceDetected
                    font.pixelSize: storage.style.subheadlineSize
                    font.weight: Font.DemiBold
                }
                Label {
                    text: Localization.noDeviceSubtext
                    color: storage.style.secondary
                    font.pixelSize: storage.style.caption2Size
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
        }
    }
}
