import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tidemark

// The dashboard between runs: Drive's lack of room for the selection, the last run's outcome, else the target
// folder and the junk filter.
Rectangle {
    id: summary
    required property PanelModel panel
    readonly property Style style: Style {}
    // The language, read by every binding that builds a text with a function of Localization (see Style).
    readonly property string language: Localization.currentLanguageId

    Layout.fillWidth: true
    implicitHeight: idleColumn.implicitHeight + 16
    radius: 6
    color: summary.style.faded(summary.style.controlBackground, 0.5)

    ColumnLayout {
        id: idleColumn
        anchors.fill: parent
        anchors.margins: 8
        spacing: 4

        readonly property bool hasSuccess: summary.panel.uploadSuccessMessage.length > 0
        readonly property bool hasError: !hasSuccess && summary.panel.uploadErrorMessage.length > 0

        // Drive has less room than the selection needs: said before the start, which stays off.
        RowLayout {
            visible: summary.panel.driveSpaceMessage.length > 0
            spacing: 6
            Layout.fillWidth: true
            Symbol {
                name: "exclamationmark.triangle.fill"
                color: summary.style.red
                size: 12
                Layout.alignment: Qt.AlignTop
            }
            Label {
                text: summary.panel.driveSpaceMessage
                color: summary.style.red
                font.pixelSize: summary.style.caption2Size
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                Accessible.description: text
            }
        }
        RowLayout {
            visible: idleColumn.hasSuccess || idleColumn.hasError
            spacing: 6
            Layout.fillWidth: true
            Symbol {
                name: idleColumn.hasSuccess ? "checkmark.circle.fill" : "exclamationmark.triangle.fill"
                color: idleColumn.hasSuccess ? summary.style.green : summary.style.red
                size: 12
                Layout.alignment: Qt.AlignTop
            }
            // At most four lines, so the panel keeps its sections; the whole text on hover and for
            // assistive technology.
            Label {
                id: runMessage
                text: idleColumn.hasSuccess ? summary.panel.uploadSuccessMessage : summary.panel.uploadErrorMessage
                color: idleColumn.hasSuccess ? summary.style.green : summary.style.red
                font.pixelSize: summary.style.caption2Size
                wrapMode: Text.Wrap
                maximumLineCount: 4
                elide: Text.ElideRight
                Layout.fillWidth: true
                Accessible.description: text
                ToolTip.text: text
                ToolTip.visible: runMessageHover.hovered && truncated
                HoverHandler {
                    id: runMessageHover
                }
            }
        }
        RowLayout {
            visible: !idleColumn.hasSuccess && !idleColumn.hasError
            Layout.fillWidth: true
            ColumnLayout {
                spacing: 2
                Label {
                    text: Localization.cloudTargetFolder
                    color: summary.style.secondary
                    font.pixelSize: summary.style.smallSize
                }
                Label {
                    color: summary.style.text
                    text: summary.panel.targetFolder
                    font.pixelSize: summary.style.caption2Size
                    font.weight: Font.Medium
                    elide: Text.ElideRight
                    Layout.maximumWidth: 220
                }
            }
            Item {
                Layout.fillWidth: true
            }
            ColumnLayout {
                spacing: 2
                Label {
                    text: Localization.junkFilterThreshold
                    color: summary.style.secondary
                    font.pixelSize: summary.style.smallSize
                    Layout.alignment: Qt.AlignRight
                }
                Label {
                    color: summary.style.text
                    text: summary.style.localized(summary.language,
                                               Localization.junkFilterDesc(summary.panel.minVideoSizeMB))
                    font.pixelSize: summary.style.caption2Size
                    font.weight: Font.Medium
                    Layout.alignment: Qt.AlignRight
                }
            }
        }
    }
}
