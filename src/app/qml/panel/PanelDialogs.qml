import QtQuick
import Tidemark

// The panel's confirmations over its whole area: one file or a batch to delete, shown while the deletion helper
// asks for them, and quitting during an upload.
Item {
    id: dialogs
    required property PanelModel panel
    readonly property Style style: Style {}
    readonly property var helper: panel.deletionHelper
    // The language, read by every binding that builds a text with a function of Localization (see Style).
    readonly property string language: Localization.currentLanguageId

    anchors.fill: parent

    ConfirmDialog {
        id: singleDeleteDialog
        readonly property var item: dialogs.helper.itemToDelete
        title: Localization.singleDeleteConfirmTitle
        message: item ? dialogs.panel.singleDeleteMessage : ""
        cancelText: Localization.cancel
        confirmText: Localization.deleteConfirmAction
        onConfirmed: dialogs.panel.confirmSingleDelete()
        onClosed: dialogs.helper.showSingleDeleteConfirm = false
    }
    ConfirmDialog {
        id: batchDeleteDialog
        readonly property var items: dialogs.helper.itemsToBatchDelete
        title: Localization.batchDeleteConfirmTitle
        message: dialogs.panel.batchDeleteMessage
        cancelText: Localization.cancel
        confirmText: dialogs.style.localized(dialogs.language, Localization.batchDeleteAction(items.length))
        onConfirmed: dialogs.panel.confirmBatchDelete()
        onClosed: dialogs.helper.showBatchDeleteConfirm = false
    }
    ConfirmDialog {
        id: quitDialog
        title: Localization.quitDuringUploadTitle
        message: Localization.quitDuringUploadMsg
        cancelText: Localization.keepUploading
        confirmText: Localization.stopAndQuit
        onConfirmed: dialogs.panel.confirmQuit()
        onClosed: dialogs.panel.showQuitConfirm = false
    }
    Connections {
        target: dialogs.panel
        function onShowQuitConfirmChanged() {
            dialogs.panel.showQuitConfirm ? quitDialog.open() : quitDialog.close();
        }
    }
    Connections {
        target: dialogs.helper
        function onShowSingleDeleteConfirmChanged() {
            dialogs.helper.showSingleDeleteConfirm ? singleDeleteDialog.open() : singleDeleteDialog.close();
        }
        function onShowBatchDeleteConfirmChanged() {
            dialogs.helper.showBatchDeleteConfirm ? batchDeleteDialog.open() : batchDeleteDialog.close();
        }
    }
}
