import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tidemark

// One connected volume: its kind, name and path, and what its last scan found.
Rectangle {
    id: card
    required property var device
    // {mediaCount, totalSizeBytes} of the volume's last scan; undefined before the first one.
    property var summary
    property bool scanning: false
    readonly property Style style: Style {}
    readonly property bool isExternal: {
        const name = String(device.volumeName).toUpperCase();
        return name.indexOf("SD") >= 0 || name.indexOf("CARD") >= 0;
    }
    readonly property color kindColor: isExternal ? style.green : style.blue

    radius: 6
    color: style.controlBackground
    border.width: 1
    border.color: style.faded(style.secondary, 0.12)
    implicitHeight: row.implicitHeight + 14

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 7
        spacing: 10

        Symbol {
            name: card.isExternal ? "sdcard.fill" : "internaldrive.fill"
            color: card.kindColor
            size: 20
            Layout.preferredWidth: 26
        }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            RowLayout {
                spacing: 6
                Label {
                    text: card.device.displayName
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                    Layout.maximumWidth: 200
                }
                BadgeTag {
                    text: card.isExternal ? Localization.externalCard : Localization.internalStorage
                    tint: card.kindColor
                    textSize: 9
                    bold: false
                    font.weight: Font.Medium
                }
            }
            Label {
                text: card.device.id
                color: card.style.secondary
                font.pixelSize: 10
                elide: Text.ElideMiddle
                maximumLineCount: 1
                Layout.fillWidth: true
            }
        }
        ColumnLayout {
            spacing: 1
            Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
            BusyIndicator {
                visible: card.scanning
                running: card.scanning
                implicitWidth: 20
                implicitHeight: 20
                Layout.alignment: Qt.AlignRight
            }
            Label {
                visible: !card.scanning && card.summary === undefined
                text: Localization.waitingScan
                color: card.style.secondary
                font.pixelSize: 10
                Layout.alignment: Qt.AlignRight
            }
            Label {
                visible: !card.scanning && card.summary !== undefined
                text: card.summary !== undefined ? Localization.mediaCount(card.summary.mediaCount) : ""
                font.pixelSize: 11
                font.weight: Font.DemiBold
                Layout.alignment: Qt.AlignRight
            }
            Label {
                visible: !card.scanning && card.summary !== undefined
                text: card.summary !== undefined ? Formatters.formattedBytes(card.summary.totalSizeBytes) : ""
                color: card.style.secondary
                font.pixelSize: 10
                Layout.alignment: Qt.AlignRight
            }
        }
    }
}
