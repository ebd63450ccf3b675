import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tidemark

// Until the full panel lands: the connected cards of this panel's own detector.
Pane {
    id: panel
    implicitWidth: 440
    implicitHeight: 645
    padding: 16

    ConnectedCards {
        id: cards
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 10

        RowLayout {
            spacing: 10
            Image {
                source: "image://symbols/" + (cards.names.length > 0 ? "sdcard.fill" : "cable.connector.slash")
                sourceSize: Qt.size(26, 26)
            }
            Label {
                text: cards.names.length > 0 ? Localization.appName : Localization.noDeviceDetected
                font.bold: true
                font.pixelSize: 16
            }
        }
        Label {
            visible: cards.names.length === 0
            text: Localization.noDeviceSubtext
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Repeater {
            model: cards.names
            delegate: Label {
                required property string modelData
                text: modelData
                elide: Text.ElideMiddle
                Layout.fillWidth: true
            }
        }
        Item {
            Layout.fillHeight: true
        }
    }
}
