import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tidemark

// One connected volume: its kind, name and path, and what its last scan found.
Rectangle {
    id: card
    // One entry of the panel's storageCards: id, displayName, path, isExternal, hasResult, itemCount,
    // totalSizeBytes.
    required property var volume
    property bool scanning: false
    readonly property Style style: Style {}
    readonly property bool isExternal: volume.isExternal
    readonly property bool hasResult: volume.hasResult
    readonly property color kindColor: isExternal ? style.green : style.blue
    signal verifyRequested()
    signal ejectRequested()

    radius: 6
    color: style.controlBackground
    border.width: 1
    border.color: style.faded(style.secondary, 0.12)
    implicitHeight: row.implicitHeight + (verification.visible ? verification.implicitHeight + 5 : 0) + 10

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 5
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
            // Two cards of one camera differ at the end of their names: the name has the row to itself and a
            // name longer than that shortens in the middle.
            Label {
                color: card.style.text
                text: card.volume.displayName
                font.pixelSize: card.style.subheadlineSize
                font.weight: Font.DemiBold
                elide: Text.ElideMiddle
                maximumLineCount: 1
                Layout.fillWidth: true
                Layout.minimumWidth: 0
            }
            RowLayout {
                spacing: 6
                Layout.fillWidth: true
                BadgeTag {
                    text: card.isExternal ? Localization.externalCard : Localization.internalStorage
                    tint: card.kindColor
                    textSize: 9
                    bold: false
                    font.weight: Font.Medium
                }
                Label {
                    text: card.volume.path
                    color: card.style.secondary
                    font.pixelSize: card.style.smallSize
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                }
            }
        }
        ColumnLayout {
            spacing: 1
            Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
            // A small spinner of our own: drawn from the first frame, unlike the style's busy indicator.
            Symbol {
                visible: card.scanning
                name: "arrow.triangle.2.circlepath"
                color: card.style.accent
                size: 12
                Layout.alignment: Qt.AlignRight
                RotationAnimator on rotation {
                    running: card.scanning
                    from: 0
                    to: 360
                    duration: 1200
                    loops: Animation.Infinite
                }
            }
            Label {
                visible: !card.scanning && !card.hasResult
                text: Localization.waitingScan
                color: card.style.secondary
                font.pixelSize: card.style.smallSize
                Layout.alignment: Qt.AlignRight
            }
            Label {
                color: card.style.text
                visible: !card.scanning && card.hasResult
                text: card.hasResult ? card.style.localized(Localization.currentLanguageId,
                                                            Localization.mediaCount(card.volume.itemCount)) : ""
                font.pixelSize: card.style.captionSize
                font.weight: Font.DemiBold
                Layout.alignment: Qt.AlignRight
            }
            Label {
                visible: !card.scanning && card.hasResult
                text: card.hasResult ? Formatters.formattedBytes(card.volume.totalSizeBytes) : ""
                color: card.style.secondary
                font.pixelSize: card.style.smallSize
                Layout.alignment: Qt.AlignRight
            }
        }
        // Hidden where no disk service can eject; off while a run or a check reads the card.
        MiniButton {
            visible: card.volume.ejectShown === true
            enabled: card.volume.canEject === true
            text: Localization.ejectAction
            Accessible.name: Localization.ejectCardNamed(card.volume.volumeName)
            Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
            onClicked: card.ejectRequested()
        }
    }
    CardVerification {
        id: verification
        visible: card.volume.canVerify === true
        volume: card.volume
        enabled: !card.scanning
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: row.bottom
        anchors.margins: 5
        anchors.topMargin: 5
        onVerifyRequested: card.verifyRequested()
    }
}
