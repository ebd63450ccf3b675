import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tidemark

// Above the checklist: its title and count, the selection shortcuts, and the clean-up row.
ColumnLayout {
    id: bar
    required property PanelModel panel
    readonly property Style style: Style {}
    // The language, read by every binding that builds a text with a function of Localization (see Style).
    readonly property string language: Localization.currentLanguageId
    // The height the clean-up row's notice takes beyond its first line (see there).
    readonly property real extraHeight: cleanUpRow.extraHeight

    spacing: 4
    Layout.fillWidth: true

    RowLayout {
        Layout.fillWidth: true
        ColumnLayout {
            spacing: 1
            Label {
                color: bar.style.text
                text: Localization.mediaChecklistTitle
                font.pixelSize: bar.style.captionSize
                font.weight: Font.DemiBold
            }
            // The byte counts are 64-bit integers, a type qmllint of Qt 6.4 does not know (hence the marks below).
            Label {
                text: bar.style.localized(bar.language, Localization.selectedItemsCount(
                                               bar.panel.selectedCount, bar.panel.totalItemCount,
                                               Formatters.formattedBytes(bar.panel.selectedBytes))) // qmllint disable type
                color: bar.style.secondary
                font.pixelSize: bar.style.smallSize
            }
        }
        Item {
            Layout.fillWidth: true
        }
        RowLayout {
            spacing: 4
            // Off where they would change nothing: no media, or the selection they make is already there.
            MiniButton {
                text: Localization.selectAll
                enabled: bar.panel.selectedCount < bar.panel.totalItemCount
                onClicked: bar.panel.selectAllItems()
            }
            MiniButton {
                text: Localization.deselectAll
                enabled: bar.panel.selectedCount > 0
                onClicked: bar.panel.deselectAllItems()
            }
            MiniButton {
                text: Localization.onlyNewValid
                enabled: bar.panel.totalItemCount > 0
                onClicked: bar.panel.selectOnlyValidNewItems()
            }
            MiniButton {
                text: Localization.onlyUploaded
                enabled: bar.panel.uploadedCount > 0
                onClicked: bar.panel.selectOnlyUploadedItems()
            }
        }
    }
    // The clean-up row. While a deletion asks Drive, its progress shows here; afterwards what it kept and
    // why, or the last deletion failure, until the next action.
    RowLayout {
        id: cleanUpRow
        readonly property bool checking: bar.panel.deletionCheckText.length > 0
        readonly property bool deletesSelection: !checking && bar.panel.selectedDeletableCount > 0
        readonly property bool offersCleanAll: !checking && !deletesSelection && bar.panel.uploadedCount > 0
                                               && !bar.panel.isUploading
        readonly property bool hasNotice: !checking && bar.panel.deleteErrorNotice.length > 0
        // The lines of a notice beyond its first: the checklist below gives up that much height, so the
        // panel keeps its size.
        readonly property real extraHeight: hasNotice && deleteNotice.lineCount > 1
                                            ? (deleteNotice.lineCount - 1) * deleteNotice.implicitHeight
                                              / deleteNotice.lineCount
                                            : 0
        visible: deletesSelection || offersCleanAll || hasNotice || checking
        spacing: 4
        Layout.fillWidth: true
        Label {
            visible: !cleanUpRow.hasNotice && !cleanUpRow.checking
            text: bar.style.localized(bar.language, cleanUpRow.deletesSelection
                  ? Localization.deletableCountLabel(bar.panel.selectedDeletableCount,
                                                     Formatters.formattedBytes(bar.panel.selectedDeletableBytes)) // qmllint disable type
                  : Localization.deletableCountLabel(bar.panel.uploadedCount,
                                                     Formatters.formattedBytes(bar.panel.uploadedBytes)))
            color: bar.style.secondary
            font.pixelSize: bar.style.smallSize
        }
        Label {
            visible: cleanUpRow.checking
            text: bar.panel.deletionCheckText
            color: bar.style.secondary
            font.pixelSize: bar.style.smallSize
            elide: Text.ElideRight
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            Accessible.role: Accessible.ProgressBar
            Accessible.name: Localization.spoken(text)
        }
        Item {
            visible: !cleanUpRow.hasNotice && !cleanUpRow.checking
            Layout.fillWidth: true
        }
        Symbol {
            visible: cleanUpRow.hasNotice
            name: "exclamationmark.triangle.fill"
            color: bar.style.red
            size: 12
            Layout.alignment: Qt.AlignTop
        }
        // A deletion's report: its summary and the first kept files with their reasons, a few lines at most;
        // the whole text on hover and for assistive technology.
        Label {
            id: deleteNotice
            visible: cleanUpRow.hasNotice
            text: bar.panel.deleteErrorNotice
            color: bar.style.red
            font.pixelSize: bar.style.smallSize
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            maximumLineCount: 4
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            Accessible.description: text
            ToolTip.text: text
            ToolTip.visible: noticeHover.hovered && truncated
            HoverHandler {
                id: noticeHover
            }
        }
        MiniButton {
            visible: cleanUpRow.deletesSelection
            symbol: "trash.fill"
            text: bar.style.localized(bar.language,
                                       Localization.deleteSelectedBtn(bar.panel.selectedDeletableCount))
            tinted: true
            tint: bar.style.red
            textSize: 9
            bold: true
            onClicked: bar.panel.requestCleanSelected()
        }
        MiniButton {
            visible: cleanUpRow.offersCleanAll
            symbol: "trash"
            text: bar.style.localized(bar.language, Localization.deleteUploadedBtn(bar.panel.uploadedCount))
            textSize: 9
            onClicked: bar.panel.requestCleanAllSynced()
        }
    }
}
