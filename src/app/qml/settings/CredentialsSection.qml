import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tidemark

// The OAuth client's credentials, pasted or typed, and their save.
ColumnLayout {
    id: credentials
    required property SettingsForm form
    readonly property Style style: Style {}

    spacing: 12
    Layout.fillWidth: true
    Headline {
        text: Localization.credentialsSection
    }
    ColumnLayout {
        spacing: 6
        Layout.fillWidth: true
        FieldLabel {
            text: "Client ID:"
        }
        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            FieldInput {
                id: clientIdField
                text: credentials.form.clientIdInput
                placeholderText: "1234567890-abc….apps.googleusercontent.com"
                selectByMouse: true
                Layout.fillWidth: true
                Accessible.name: Localization.clientIdName
                onTextEdited: {
                    credentials.form.clientIdInput = text;
                    credentials.form.applyCredentialsSoon();
                }
                onEditingFinished: credentials.form.applyCredentials()
            }
            PasteButton {
                Accessible.name: Localization.pasteClientId
                onClicked: {
                    credentials.form.pasteClientId(DesktopServices.clipboardText());
                    credentials.form.applyCredentials();
                }
            }
        }
    }
    ColumnLayout {
        spacing: 6
        Layout.fillWidth: true
        FieldLabel {
            text: "Client Secret:"
        }
        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            // Qt Quick never gives a password field a name (it reads as empty, so that no text of it is spoken):
            // the field sits in a group named for it, which a screen reader announces as the focus enters.
            Item {
                Accessible.role: Accessible.Grouping
                Accessible.name: Localization.clientSecretName
                implicitHeight: secretField.implicitHeight
                Layout.fillWidth: true
                FieldInput {
                    id: secretField
                    anchors.fill: parent
                    text: credentials.form.clientSecretInput
                    placeholderText: "GOCSPX-…"
                    echoMode: credentials.form.showSecret ? TextInput.Normal : TextInput.Password
                    selectByMouse: true
                    Accessible.name: Localization.clientSecretName
                    onTextEdited: {
                        credentials.form.clientSecretInput = text;
                        credentials.form.applyCredentialsSoon();
                    }
                    onEditingFinished: credentials.form.applyCredentials()
                }
            }
            MiniButton {
                symbol: credentials.form.showSecret ? "eye.slash" : "eye"
                implicitHeight: 26
                implicitWidth: 30
                textSize: 12
                Accessible.name: credentials.form.showSecret ? Localization.hideSecret : Localization.showSecret
                ToolTip.text: Accessible.name
                ToolTip.visible: hovered
                ToolTip.delay: 600
                onClicked: credentials.form.showSecret = !credentials.form.showSecret
            }
            PasteButton {
                Accessible.name: Localization.pasteClientSecret
                onClicked: {
                    credentials.form.pasteClientSecret(DesktopServices.clipboardText());
                    credentials.form.applyCredentials();
                }
            }
        }
    }
    // Saved to the keyring as soon as both fields hold something: a short confirmation says so.
    Confirmation {
        visible: credentials.form.saveSuccessMessage.length > 0
        text: credentials.form.saveSuccessMessage
    }
}
