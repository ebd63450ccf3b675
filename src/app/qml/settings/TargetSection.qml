import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tidemark

// Where and what to upload: the target folder, the date subfolders, the junk filter and the speed limit.
ColumnLayout {
    id: targetSection
    required property SettingsForm form
    readonly property Style style: Style {}

    spacing: 12
    Layout.fillWidth: true
    Headline {
        text: Localization.targetFolderSection
    }
    ColumnLayout {
        spacing: 6
        Layout.fillWidth: true
        FieldLabel {
            text: Localization.targetFolderLabel
        }
        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            FieldInput {
                text: targetSection.form.targetFolderInput
                placeholderText: Localization.targetFolderPlaceholder
                selectByMouse: true
                Layout.fillWidth: true
                Accessible.name: Localization.targetFolderName
                onTextEdited: targetSection.form.targetFolderInput = text
                // Taken when the editing ends (Return, or the focus moves on): a link is asked of Drive first.
                onEditingFinished: targetSection.form.applyTargetFolder()
            }
            PasteButton {
                Accessible.name: Localization.pasteTargetFolder
                onClicked: {
                    targetSection.form.pasteTargetFolder(DesktopServices.clipboardText());
                    targetSection.form.applyTargetFolder();
                }
            }
        }
        // A link or ID of a folder Tidemark cannot reach: why, and what to enter instead.
        Label {
            visible: targetSection.form.targetFolderError.length > 0
            text: targetSection.form.targetFolderError
            color: targetSection.style.red
            font.pixelSize: targetSection.style.caption2Size
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Accessible.description: text
        }
    }
    ToggleSwitch {
        id: dateSubfolderSwitch
        text: Localization.createDateSubfolder
        checked: targetSection.form.createDateSubfolderInput
        font.pixelSize: targetSection.style.subheadlineSize
        padding: 0
        focusPolicy: Qt.StrongFocus
        Layout.fillWidth: true
        onToggled: targetSection.form.applyCreateDateSubfolder(checked)
        Accessible.onPressAction: {
            toggle();
            toggled();
        }
        Accessible.onToggleAction: {
            toggle();
            toggled();
        }
        // Wraps where the style's own label would cut the example short.
        contentItem: Label {
            color: targetSection.style.text
            text: dateSubfolderSwitch.text
            font: dateSubfolderSwitch.font
            wrapMode: Text.Wrap
            verticalAlignment: Text.AlignVCenter
            leftPadding: dateSubfolderSwitch.indicator.width + dateSubfolderSwitch.spacing
        }
        FocusRing {
            control: dateSubfolderSwitch
        }
    }
    RowLayout {
        spacing: 8
        Layout.fillWidth: true
        Label {
            color: targetSection.style.text
            text: Localization.junkFilterThresholdLabel
            font.pixelSize: targetSection.style.subheadlineSize
        }
        // Applied as it changes; steps stay within 1-100.
        Stepper {
            name: Localization.junkFilterThresholdLabel
            lowest: 1
            highest: 100
            shown: targetSection.form.minVideoSizeMBInput
            format: number => number + " MB"
            onEdited: number => targetSection.form.applyMinVideoSize(number)
        }
        Label {
            text: Localization.junkFilterExplanation
            color: targetSection.style.secondary
            font.pixelSize: targetSection.style.caption2Size
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
    RowLayout {
        spacing: 8
        Layout.fillWidth: true
        Label {
            color: targetSection.style.text
            text: Localization.uploadSpeedLimitLabel
            font.pixelSize: targetSection.style.subheadlineSize
        }
        // 0 is unlimited; SettingsForm holds the steps, finer at the low end. Applied as it changes.
        Stepper {
            name: Localization.uploadSpeedLimitLabel
            lowest: 0
            highest: 10000
            formSteps: true
            shown: targetSection.form.uploadSpeedLimitInput
            format: number => number > 0 ? number + " MB/s" : Localization.uploadSpeedUnlimited
            onStepped: direction => {
                targetSection.form.stepUploadSpeedLimit(direction);
                targetSection.form.applyUploadSpeedLimit(targetSection.form.uploadSpeedLimitInput);
            }
            onEdited: number => targetSection.form.applyUploadSpeedLimit(number)
        }
        Label {
            text: Localization.uploadSpeedLimitExplanation
            color: targetSection.style.secondary
            font.pixelSize: targetSection.style.caption2Size
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
    // Saved as it changes: a short confirmation once the folder is taken.
    Confirmation {
        visible: targetSection.form.targetSavedMessage.length > 0
        text: targetSection.form.targetSavedMessage
    }
}
