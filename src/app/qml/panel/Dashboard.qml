import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tidemark

// The sync dashboard: the run's progress while it uploads, else the summary of the last run and the settings.
ColumnLayout {
    id: dashboard
    required property PanelModel panel
    readonly property Style style: Style {}
    readonly property var progress: panel.currentProgress
    readonly property bool showsProgress: panel.isUploading && progress !== null && progress !== undefined
    // Seconds left of the wait for Google Drive, refreshed every second while the run waits.
    property int retrySeconds: 0
    Timer {
        interval: 1000
        repeat: true
        triggeredOnStart: true
        running: dashboard.panel.isWaitingForDrive
        onTriggered: dashboard.retrySeconds = dashboard.panel.retryInSeconds
    }

    function percent(fraction) {
        return Math.floor(Math.max(0, Math.min(1, fraction)) * 100);
    }

    spacing: 0
    Layout.fillWidth: true

    // Dashboard
    Rectangle {
        visible: dashboard.showsProgress
        Layout.fillWidth: true
        implicitHeight: uploadColumn.implicitHeight + 12
        radius: 6
        color: dashboard.style.faded(dashboard.style.accent, 0.06)

        ColumnLayout {
            id: uploadColumn
            anchors.fill: parent
            anchors.margins: 6
            spacing: 4

            RowLayout {
                Layout.fillWidth: true
                Label {
                    color: dashboard.style.text
                    text: dashboard.showsProgress ? "[" + dashboard.progress.currentFileIndex + "/" + dashboard.progress.totalFiles
                                               + "] " + dashboard.progress.currentFilename : ""
                    font.pixelSize: dashboard.style.caption2Size
                    font.weight: Font.DemiBold
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    Layout.fillWidth: true
                }
                Label {
                    text: dashboard.showsProgress ? dashboard.percent(dashboard.progress.currentFileProgress) + "%" : ""
                    color: dashboard.style.accent
                    font.pixelSize: dashboard.style.caption2Size
                    font.bold: true
                }
            }
            ProgressBar {
                id: fileProgress
                from: 0
                to: 1
                value: dashboard.showsProgress ? Math.max(0, Math.min(1, dashboard.progress.currentFileProgress)) : 0
                Accessible.name: Localization.uploadProgressName
                Layout.fillWidth: true
                implicitHeight: 6
                background: Rectangle {
                    radius: 3
                    color: dashboard.style.faded(dashboard.style.secondary, 0.2)
                }
                contentItem: Item {
                    Rectangle {
                        width: fileProgress.visualPosition * parent.width
                        height: parent.height
                        radius: 3
                        color: dashboard.panel.isPaused ? dashboard.style.orange : dashboard.style.accent
                    }
                }
            }
            GridLayout {
                columns: 2
                rowSpacing: 4
                columnSpacing: 4
                Layout.fillWidth: true
                MetricBox {
                    title: Localization.filesProgressTitle
                    value: dashboard.showsProgress ? dashboard.progress.currentFileIndex + " / " + dashboard.progress.totalFiles : ""
                    Layout.fillWidth: true
                    Layout.minimumWidth: 10
                    Layout.preferredWidth: 1
                }
                MetricBox {
                    title: Localization.overallTrafficTitle
                    value: dashboard.showsProgress ? Formatters.formattedBytes(dashboard.progress.totalUploadedBytes) + " / "
                                                + Formatters.formattedBytes(dashboard.progress.totalBytesToUpload) + " ("
                                                + dashboard.percent(dashboard.progress.overallProgress) + "%)" : ""
                    Layout.fillWidth: true
                    Layout.minimumWidth: 10
                    Layout.preferredWidth: 1
                }
                // A paused run moves nothing: no speed, no time left.
                MetricBox {
                    title: Localization.realTimeSpeedTitle
                    value: !dashboard.showsProgress ? "" : (dashboard.panel.isPaused ? "—" : Formatters.formattedSpeed(
                                                                                    dashboard.progress.speedBytesPerSec))
                    Layout.fillWidth: true
                    Layout.minimumWidth: 10
                    Layout.preferredWidth: 1
                }
                MetricBox {
                    title: Localization.estimatedRemainingTitle
                    value: !dashboard.showsProgress ? "" : (dashboard.panel.isPaused ? "—" : Formatters.formattedETA(
                                                                dashboard.progress.estimatedSecondsRemaining))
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
                    name: dashboard.panel.isPaused ? "pause.fill"
                                              : (dashboard.panel.isWaitingForDrive ? "arrow.clockwise"
                                                                              : "cup.and.saucer.fill")
                    color: dashboard.style.orange
                    size: 12
                }
                Label {
                    text: dashboard.panel.isPaused ? Localization.uploadPausedNotice
                                              : (dashboard.panel.isWaitingForDrive ? Localization.waitingForDrive(
                                                                                    dashboard.retrySeconds)
                                                                              : Localization.keepingAwake)
                    color: dashboard.panel.isWaitingForDrive && !dashboard.panel.isPaused ? dashboard.style.orange
                                                                                 : dashboard.style.secondary
                    font.pixelSize: dashboard.style.smallSize
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
            }
        }
    }
    RunSummary {
        visible: !dashboard.showsProgress
        panel: dashboard.panel
    }
}
