import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tidemark

// The drop-down panel: devices, the media checklist, the sync dashboard and its controls. Everything it shows
// comes from `panel`, the panel model of this instance (PanelModel):
//   storageCards (one map per connected device: id, displayName, volumeName, path, isExternal, hasResult,
//   itemCount, totalSizeBytes), connectedDeviceCount, isScanning, checklist (MediaChecklistModel),
//   totalItemCount, selectedCount, selectedBytes, selectedDeletableCount, selectedDeletableBytes, uploadedCount,
//   uploadedBytes, isUploading, isPaused, currentProgress (UploadProgressState or null), uploadSuccessMessage,
//   uploadErrorMessage, deleteErrorNotice, deletionCheckText, targetFolder, minVideoSizeMB, syncButtonTitle,
//   syncButtonEnabled, canRescan, showQuitConfirm, deletionHelper (DeletionPrompt), and the actions called below.
// Every control has an accessible name from Localization and a focus ring; Tab follows the reading order.
Page {
    id: root
    required property QtObject panel
    // A page is announced as a page tab: by the app's name, not as an unnamed one.
    Accessible.name: Localization.appName

    readonly property Style style: Style {}
    readonly property bool hasDevices: panel.connectedDeviceCount > 0
    readonly property var progress: panel.currentProgress
    readonly property bool showsProgress: panel.isUploading && progress !== null && progress !== undefined
    readonly property var helper: panel.deletionHelper
    // The language, read by every binding that builds a text with a function of Localization (see Style).
    readonly property string language: Localization.currentLanguageId
    // Seconds left of the wait for Google Drive, refreshed every second while the run waits.
    property int retrySeconds: 0
    Timer {
        interval: 1000
        repeat: true
        triggeredOnStart: true
        running: root.panel.isWaitingForDrive
        onTriggered: root.retrySeconds = root.panel.retryInSeconds
    }

    implicitWidth: 440
    implicitHeight: 645
    width: 440
    height: 645
    background: Rectangle {
        color: root.style.windowBackground
    }
    font.family: style.fontFamily
    // The style's controls draw from the palette: give them the scheme's colours.
    palette: style.palette

    function percent(fraction) {
        return Math.floor(Math.max(0, Math.min(1, fraction)) * 100);
    }

    component Divider: Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: root.style.faded(root.style.secondary, 0.25)
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 14
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.bottomMargin: 12
        spacing: 6

        // Header
        RowLayout {
            spacing: 10
            Layout.fillWidth: true

            Item {
                Layout.preferredWidth: 28
                Layout.preferredHeight: 28
                Image {
                    anchors.fill: parent
                    visible: Formatters.appIconSource.length > 0
                    source: Formatters.appIconSource
                    sourceSize: Qt.size(56, 56)
                    fillMode: Image.PreserveAspectFit
                }
                Symbol {
                    anchors.centerIn: parent
                    visible: Formatters.appIconSource.length === 0
                    name: "video.badge.waveform.fill"
                    color: root.style.accent
                    size: 20
                }
            }
            ColumnLayout {
                spacing: 2
                RowLayout {
                    spacing: 6
                    Label {
                        text: Localization.appName
                        font.pixelSize: root.style.headlineSize
                        font.bold: true
                    }
                    BadgeTag {
                        text: "v1.2"
                        tint: root.style.secondary
                        textSize: 9
                        color: root.style.text
                    }
                }
                Label {
                    text: Auth.isAuthenticated ? Localization.googleDriveConnected
                                               : (Auth.needsSignIn ? Localization.signInExpiredHeader
                                                                   : Localization.googleDriveNotConnected)
                    color: Auth.isAuthenticated ? root.style.secondary
                                                : (Auth.needsSignIn ? root.style.red : root.style.orange)
                    font.pixelSize: root.style.caption2Size
                }
            }
            // Google refused the sign-in: the way back, right where the state shows.
            ActionButton {
                visible: Auth.needsSignIn === true
                text: Localization.signInAgain
                prominent: true
                onClicked: root.panel.openPreferences()
            }
            Item {
                Layout.fillWidth: true
            }
            Rectangle {
                implicitWidth: 8
                implicitHeight: 8
                radius: 4
                color: root.hasDevices ? root.style.green : root.style.orange
            }
            Label {
                text: root.hasDevices ? root.style.localized(root.language,
                                                             Localization.storageReadyCount(root.panel.connectedDeviceCount))
                                      : Localization.waitingConnection
                color: root.style.secondary
                font.pixelSize: root.style.caption2Size
            }
        }

        Divider {}

        // Storage
        ColumnLayout {
            spacing: 6
            Layout.fillWidth: true

            Repeater {
                model: root.panel.storageCards
                delegate: StorageCard {
                    required property var modelData
                    volume: modelData
                    scanning: root.panel.isScanning
                    Layout.fillWidth: true
                    onVerifyRequested: root.panel.verifyCard(modelData.id)
                }
            }
            Rectangle {
                visible: !root.hasDevices
                radius: 8
                color: root.style.controlBackground
                Layout.fillWidth: true
                implicitHeight: noDeviceRow.implicitHeight + 16
                RowLayout {
                    id: noDeviceRow
                    anchors.fill: parent
                    anchors.margins: 8
                    spacing: 10
                    Symbol {
                        name: "cable.connector.slash"
                        color: root.style.secondary
                        size: 20
                        Layout.preferredWidth: 26
                    }
                    ColumnLayout {
                        spacing: 2
                        Layout.fillWidth: true
                        Label {
                            text: Localization.noDeviceDetected
                            font.pixelSize: root.style.subheadlineSize
                            font.weight: Font.DemiBold
                        }
                        Label {
                            text: Localization.noDeviceSubtext
                            color: root.style.secondary
                            font.pixelSize: root.style.caption2Size
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                    }
                }
            }
        }

        Divider {}

        // Selection toolbar
        ColumnLayout {
            spacing: 4
            Layout.fillWidth: true

            RowLayout {
                Layout.fillWidth: true
                ColumnLayout {
                    spacing: 1
                    Label {
                        text: Localization.mediaChecklistTitle
                        font.pixelSize: root.style.captionSize
                        font.weight: Font.DemiBold
                    }
                    Label {
                        text: root.style.localized(root.language, Localization.selectedItemsCount(
                                                       root.panel.selectedCount, root.panel.totalItemCount,
                                                       Formatters.formattedBytes(root.panel.selectedBytes)))
                        color: root.style.secondary
                        font.pixelSize: root.style.smallSize
                    }
                }
                Item {
                    Layout.fillWidth: true
                }
                RowLayout {
                    spacing: 4
                    MiniButton {
                        text: Localization.selectAll
                        onClicked: root.panel.selectAllItems()
                    }
                    MiniButton {
                        text: Localization.deselectAll
                        onClicked: root.panel.deselectAllItems()
                    }
                    MiniButton {
                        text: Localization.onlyNewValid
                        onClicked: root.panel.selectOnlyValidNewItems()
                    }
                    MiniButton {
                        text: Localization.onlyUploaded
                        onClicked: root.panel.selectOnlyUploadedItems()
                    }
                }
            }
            // The clean-up row. While a deletion asks Drive, its progress shows here; afterwards what it kept and
            // why, or the last deletion failure, until the next action.
            RowLayout {
                id: cleanUpRow
                readonly property bool checking: root.panel.deletionCheckText.length > 0
                readonly property bool deletesSelection: !checking && root.panel.selectedDeletableCount > 0
                readonly property bool offersCleanAll: !checking && !deletesSelection && root.panel.uploadedCount > 0
                                                       && !root.panel.isUploading
                readonly property bool hasNotice: !checking && root.panel.deleteErrorNotice.length > 0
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
                    text: root.style.localized(root.language, cleanUpRow.deletesSelection
                          ? Localization.deletableCountLabel(root.panel.selectedDeletableCount,
                                                             Formatters.formattedBytes(root.panel.selectedDeletableBytes))
                          : Localization.deletableCountLabel(root.panel.uploadedCount,
                                                             Formatters.formattedBytes(root.panel.uploadedBytes)))
                    color: root.style.secondary
                    font.pixelSize: root.style.smallSize
                }
                Label {
                    visible: cleanUpRow.checking
                    text: root.panel.deletionCheckText
                    color: root.style.secondary
                    font.pixelSize: root.style.smallSize
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    Accessible.role: Accessible.ProgressBar
                    Accessible.name: text
                }
                Item {
                    visible: !cleanUpRow.hasNotice && !cleanUpRow.checking
                    Layout.fillWidth: true
                }
                Symbol {
                    visible: cleanUpRow.hasNotice
                    name: "exclamationmark.triangle.fill"
                    color: root.style.red
                    size: 12
                    Layout.alignment: Qt.AlignTop
                }
                // A deletion's report: its summary and the first kept files with their reasons, a few lines at most;
                // the whole text on hover and for assistive technology.
                Label {
                    id: deleteNotice
                    visible: cleanUpRow.hasNotice
                    text: root.panel.deleteErrorNotice
                    color: root.style.red
                    font.pixelSize: root.style.smallSize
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
                    text: root.style.localized(root.language,
                                               Localization.deleteSelectedBtn(root.panel.selectedDeletableCount))
                    tinted: true
                    tint: root.style.red
                    textSize: 9
                    bold: true
                    onClicked: root.panel.requestCleanSelected()
                }
                MiniButton {
                    visible: cleanUpRow.offersCleanAll
                    symbol: "trash"
                    text: root.style.localized(root.language, Localization.deleteUploadedBtn(root.panel.uploadedCount))
                    textSize: 9
                    onClicked: root.panel.requestCleanAllSynced()
                }
            }
        }

        // Media checklist
        Rectangle {
            visible: root.panel.totalItemCount > 0
            Layout.fillWidth: true
            Layout.preferredHeight: 140 - cleanUpRow.extraHeight
            radius: 6
            color: root.style.faded(root.style.controlBackground, 0.4)
            border.width: 1
            border.color: root.style.faded(root.style.secondary, 0.12)

            ListView {
                id: checklist
                objectName: "checklist"
                anchors.fill: parent
                anchors.margins: 3
                clip: true
                spacing: 2
                model: root.panel.checklist
                boundsBehavior: Flickable.StopAtBounds
                // Rows are made only when shown, never incubated ahead: a rescan that shrinks the list could
                // otherwise cancel a row still being made, which Qt reports as a warning.
                cacheBuffer: 0
                ScrollBar.vertical: ScrollBar {
                    policy: ScrollBar.AlwaysOn
                }
                delegate: MediaItemRow {
                    width: checklist.width - 10
                    onSelectionToggled: (itemId, selected) => root.panel.setItemSelected(itemId, selected)
                    onActionTriggered: itemId => root.panel.performRowAction(itemId)
                }
            }
        }
        Rectangle {
            visible: root.panel.totalItemCount === 0
            Layout.fillWidth: true
            Layout.preferredHeight: 135 - cleanUpRow.extraHeight
            radius: 6
            color: root.style.faded(root.style.controlBackground, 0.4)
            ColumnLayout {
                anchors.centerIn: parent
                spacing: 6
                Symbol {
                    name: root.panel.isScanning ? "arrow.triangle.2.circlepath" : "photo.on.rectangle.angled"
                    color: root.style.secondary
                    size: 22
                    Layout.alignment: Qt.AlignHCenter
                }
                Label {
                    text: root.panel.isScanning ? Localization.scanningDCIM : Localization.noMediaFound
                    color: root.style.secondary
                    font.pixelSize: root.style.captionSize
                    Layout.alignment: Qt.AlignHCenter
                }
            }
        }

        Divider {}

        // Dashboard
        Rectangle {
            visible: root.showsProgress
            Layout.fillWidth: true
            implicitHeight: uploadColumn.implicitHeight + 12
            radius: 6
            color: root.style.faded(root.style.accent, 0.06)

            ColumnLayout {
                id: uploadColumn
                anchors.fill: parent
                anchors.margins: 6
                spacing: 4

                RowLayout {
                    Layout.fillWidth: true
                    Label {
                        text: root.showsProgress ? "[" + root.progress.currentFileIndex + "/" + root.progress.totalFiles
                                                   + "] " + root.progress.currentFilename : ""
                        font.pixelSize: root.style.caption2Size
                        font.weight: Font.DemiBold
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                        Layout.fillWidth: true
                    }
                    Label {
                        text: root.showsProgress ? root.percent(root.progress.currentFileProgress) + "%" : ""
                        color: root.style.accent
                        font.pixelSize: root.style.caption2Size
                        font.bold: true
                    }
                }
                ProgressBar {
                    id: fileProgress
                    from: 0
                    to: 1
                    value: root.showsProgress ? Math.max(0, Math.min(1, root.progress.currentFileProgress)) : 0
                    Accessible.name: Localization.uploadProgressName
                    Layout.fillWidth: true
                    implicitHeight: 6
                    background: Rectangle {
                        radius: 3
                        color: root.style.faded(root.style.secondary, 0.2)
                    }
                    contentItem: Item {
                        Rectangle {
                            width: fileProgress.visualPosition * parent.width
                            height: parent.height
                            radius: 3
                            color: root.panel.isPaused ? root.style.orange : root.style.accent
                        }
                    }
                }
                GridLayout {
                    columns: 2
                    rowSpacing: 4
                    columnSpacing: 4
                    Layout.fillWidth: true
                    MetricBox {
                        title: Localization.videoProgressTitle
                        value: root.showsProgress ? root.progress.currentFileIndex + " / " + root.progress.totalFiles : ""
                        Layout.fillWidth: true
                        Layout.minimumWidth: 10
                        Layout.preferredWidth: 1
                    }
                    MetricBox {
                        title: Localization.overallTrafficTitle
                        value: root.showsProgress ? Formatters.formattedBytes(root.progress.totalUploadedBytes) + " / "
                                                    + Formatters.formattedBytes(root.progress.totalBytesToUpload) + " ("
                                                    + root.percent(root.progress.overallProgress) + "%)" : ""
                        Layout.fillWidth: true
                        Layout.minimumWidth: 10
                        Layout.preferredWidth: 1
                    }
                    // A paused run moves nothing: no speed, no time left.
                    MetricBox {
                        title: Localization.realTimeSpeedTitle
                        value: !root.showsProgress ? "" : (root.panel.isPaused ? "—" : Formatters.formattedSpeed(
                                                                                        root.progress.speedBytesPerSec))
                        Layout.fillWidth: true
                        Layout.minimumWidth: 10
                        Layout.preferredWidth: 1
                    }
                    MetricBox {
                        title: Localization.estimatedRemainingTitle
                        value: !root.showsProgress ? "" : (root.panel.isPaused ? "—" : Formatters.formattedETA(
                                                                    root.progress.estimatedSecondsRemaining))
                        Layout.fillWidth: true
                        Layout.minimumWidth: 10
                        Layout.preferredWidth: 1
                    }
                }
                RowLayout {
                    spacing: 4
                    Layout.topMargin: 1
                    // Pausing releases the sleep inhibitor: the line says so instead of promising it. A run that
                    // waits for Google Drive says so, with the seconds left.
                    Symbol {
                        name: root.panel.isPaused ? "pause.fill"
                                                  : (root.panel.isWaitingForDrive ? "arrow.clockwise"
                                                                                  : "cup.and.saucer.fill")
                        color: root.style.orange
                        size: 12
                    }
                    Label {
                        text: root.panel.isPaused ? Localization.uploadPausedNotice
                                                  : (root.panel.isWaitingForDrive ? Localization.waitingForDrive(
                                                                                        root.retrySeconds)
                                                                                  : Localization.sleepProtectionActive)
                        color: root.panel.isWaitingForDrive && !root.panel.isPaused ? root.style.orange
                                                                                     : root.style.secondary
                        font.pixelSize: root.style.smallSize
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                }
            }
        }
        Rectangle {
            visible: !root.showsProgress
            Layout.fillWidth: true
            implicitHeight: idleColumn.implicitHeight + 16
            radius: 6
            color: root.style.faded(root.style.controlBackground, 0.5)

            ColumnLayout {
                id: idleColumn
                anchors.fill: parent
                anchors.margins: 8
                spacing: 4

                readonly property bool hasSuccess: root.panel.uploadSuccessMessage.length > 0
                readonly property bool hasError: !hasSuccess && root.panel.uploadErrorMessage.length > 0

                // Drive has less room than the selection needs: said before the start, which stays off.
                RowLayout {
                    visible: root.panel.driveSpaceMessage.length > 0
                    spacing: 6
                    Layout.fillWidth: true
                    Symbol {
                        name: "exclamationmark.triangle.fill"
                        color: root.style.red
                        size: 12
                        Layout.alignment: Qt.AlignTop
                    }
                    Label {
                        text: root.panel.driveSpaceMessage
                        color: root.style.red
                        font.pixelSize: root.style.caption2Size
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
                        color: idleColumn.hasSuccess ? root.style.green : root.style.red
                        size: 12
                        Layout.alignment: Qt.AlignTop
                    }
                    // At most four lines, so the panel keeps its sections; the whole text on hover and for
                    // assistive technology.
                    Label {
                        id: runMessage
                        text: idleColumn.hasSuccess ? root.panel.uploadSuccessMessage : root.panel.uploadErrorMessage
                        color: idleColumn.hasSuccess ? root.style.green : root.style.red
                        font.pixelSize: root.style.caption2Size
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
                            color: root.style.secondary
                            font.pixelSize: root.style.smallSize
                        }
                        Label {
                            text: root.panel.targetFolder
                            font.pixelSize: root.style.caption2Size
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
                            color: root.style.secondary
                            font.pixelSize: root.style.smallSize
                            Layout.alignment: Qt.AlignRight
                        }
                        Label {
                            text: root.style.localized(root.language,
                                                       Localization.junkFilterDesc(root.panel.minVideoSizeMB))
                            font.pixelSize: root.style.caption2Size
                            font.weight: Font.Medium
                            Layout.alignment: Qt.AlignRight
                        }
                    }
                }
            }
        }
        Item {
            Layout.fillHeight: true
            Layout.minimumHeight: 2
        }

        // Action buttons
        RowLayout {
            id: runControls
            visible: root.panel.isUploading
            spacing: 8
            Layout.fillWidth: true
            ActionButton {
                symbol: "xmark.circle.fill"
                text: Localization.cancelAll
                destructive: true
                Layout.fillWidth: true
                onClicked: root.panel.cancelUpload()
            }
            ActionButton {
                symbol: root.panel.isPaused ? "play.fill" : "pause.fill"
                text: root.panel.isPaused ? Localization.continueUpload : Localization.pauseUpload
                prominent: root.panel.isPaused
                fill: root.style.greenFill
                Layout.fillWidth: true
                onClicked: root.panel.isPaused ? root.panel.resumeUpload() : root.panel.pauseUpload()
            }
        }
        ActionButton {
            visible: !root.panel.isUploading
            symbol: Auth.isAuthenticated ? "icloud.and.arrow.up.fill" : "key.fill"
            text: root.panel.syncButtonTitle
            prominent: true
            bold: true
            padY: 5
            enabled: root.panel.syncButtonEnabled
            Layout.fillWidth: true
            onClicked: root.panel.startSyncSelectedItems()
        }

        Divider {}

        // Footer
        RowLayout {
            id: footer
            objectName: "footer"
            Layout.fillWidth: true
            AbstractButton {
                id: preferencesButton
                Accessible.onPressAction: {
                    if (preferencesButton.enabled)
                        preferencesButton.clicked();
                }
                text: Localization.preferencesAndAccount
                focusPolicy: Qt.StrongFocus
                Accessible.name: text
                hoverEnabled: true
                contentItem: Label {
                    text: preferencesButton.text
                    // Plain buttons: the text darkens under the pointer and dims while pressed.
                    color: preferencesButton.hovered ? root.style.text : root.style.secondary
                    opacity: preferencesButton.down ? 0.7 : 1
                    font.pixelSize: root.style.captionSize
                    Accessible.ignored: true
                }
                onClicked: root.panel.openPreferences()
                FocusRing {
                    control: preferencesButton
                }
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
                enabled: root.panel.canRescan
                hoverEnabled: true
                focusPolicy: Qt.StrongFocus
                Accessible.name: text
                implicitWidth: 16
                implicitHeight: 16
                contentItem: Symbol {
                    name: "arrow.clockwise"
                    color: root.panel.isScanning ? root.style.accent
                                                 : (rescanButton.hovered ? root.style.text : root.style.secondary)
                    size: 14
                    opacity: rescanButton.enabled || root.panel.isScanning ? 1 : 0.5
                }
                onClicked: root.panel.scanDeviceManually()
                FocusRing {
                    control: rescanButton
                }
            }
            Item {
                Layout.fillWidth: true
            }
            AbstractButton {
                id: quitButton
                Accessible.onPressAction: {
                    if (quitButton.enabled)
                        quitButton.clicked();
                }
                text: Localization.quit
                focusPolicy: Qt.StrongFocus
                Accessible.name: text
                hoverEnabled: true
                contentItem: Label {
                    text: quitButton.text
                    // Plain buttons: the text darkens under the pointer and dims while pressed.
                    color: quitButton.hovered ? root.style.text : root.style.secondary
                    opacity: quitButton.down ? 0.7 : 1
                    font.pixelSize: root.style.captionSize
                    Accessible.ignored: true
                }
                // During an upload the panel asks first (quitDialog).
                onClicked: root.panel.requestQuit()
                FocusRing {
                    control: quitButton
                }
            }
        }
    }

    // Confirmations, shown while the deletion helper asks for them.
    ConfirmDialog {
        id: singleDeleteDialog
        readonly property var item: root.helper.itemToDelete
        title: Localization.singleDeleteConfirmTitle
        message: item ? root.style.localized(root.language, Localization.singleDeleteConfirmMsg(
                                                 item.filename, Formatters.formattedBytes(item.sizeBytes))) : ""
        cancelText: Localization.cancel
        confirmText: Localization.deleteConfirmAction
        onConfirmed: root.panel.confirmSingleDelete()
        onClosed: root.helper.showSingleDeleteConfirm = false
    }
    ConfirmDialog {
        id: batchDeleteDialog
        readonly property var items: root.helper.itemsToBatchDelete
        readonly property real totalBytes: {
            let sum = 0;
            for (let i = 0; i < items.length; ++i)
                sum += items[i].sizeBytes;
            return sum;
        }
        title: Localization.batchDeleteConfirmTitle
        message: root.style.localized(root.language, Localization.batchDeleteConfirmMsg(
                                          items.length, Formatters.formattedBytes(totalBytes)))
        cancelText: Localization.cancel
        confirmText: root.style.localized(root.language, Localization.batchDeleteAction(items.length))
        onConfirmed: root.panel.confirmBatchDelete()
        onClosed: root.helper.showBatchDeleteConfirm = false
    }
    ConfirmDialog {
        id: quitDialog
        title: Localization.quitDuringUploadTitle
        message: Localization.quitDuringUploadMsg
        cancelText: Localization.keepUploading
        confirmText: Localization.stopAndQuit
        onConfirmed: root.panel.confirmQuit()
        onClosed: root.panel.showQuitConfirm = false
    }
    Connections {
        target: root.panel
        function onShowQuitConfirmChanged() {
            root.panel.showQuitConfirm ? quitDialog.open() : quitDialog.close();
        }
    }
    Connections {
        target: root.helper
        function onShowSingleDeleteConfirmChanged() {
            root.helper.showSingleDeleteConfirm ? singleDeleteDialog.open() : singleDeleteDialog.close();
        }
        function onShowBatchDeleteConfirmChanged() {
            root.helper.showBatchDeleteConfirm ? batchDeleteDialog.open() : batchDeleteDialog.close();
        }
    }
}
