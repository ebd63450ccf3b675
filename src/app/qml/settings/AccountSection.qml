import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tidemark

// The account's state, the sign-in (with its address while it waits for the browser) and the sign-out.
ColumnLayout {
    id: account
    required property SettingsForm form
    readonly property Style style: Style {}

    spacing: 12
    Layout.fillWidth: true
    Headline {
        text: Localization.authStatusSection
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: statusRow.implicitHeight + 24
        radius: 8
        color: account.style.controlBackground
        RowLayout {
            id: statusRow
            anchors.fill: parent
            anchors.margins: 12
            Rectangle {
                implicitWidth: 10
                implicitHeight: 10
                radius: 5
                color: Auth.isAuthenticated ? account.style.green
                                            : (Auth.needsSignIn ? account.style.red : account.style.orange)
            }
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                Label {
                    text: Auth.isAuthenticated ? Localization.connectedGoogleDrive
                                               : (Auth.needsSignIn ? Localization.signInExpiredHeader
                                                                   : Localization.notAuthorizedGoogleDrive)
                    color: Auth.needsSignIn ? account.style.red : account.style.text
                    font.pixelSize: account.style.subheadlineSize
                    font.weight: Font.DemiBold
                }
                Label {
                    visible: Auth.needsSignIn
                    text: Localization.signInExpiredDetail
                    color: account.style.red
                    font.pixelSize: account.style.caption2Size
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                Label {
                    visible: Auth.userEmail.length > 0
                    text: Localization.currentAccountLabel(Auth.userEmail)
                    color: account.style.secondary
                    font.pixelSize: account.style.caption2Size
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
            }
            ActionButton {
                visible: Auth.isAuthenticated
                text: Localization.signOut
                onClicked: account.form.signOut()
            }
            ActionButton {
                visible: !Auth.isAuthenticated
                text: account.form.isAuthenticating ? Localization.openingBrowser
                                                 : (Auth.needsSignIn ? Localization.signInAgain
                                                                     : Localization.signInGoogle)
                prominent: true
                enabled: account.form.canSignIn
                onClicked: account.form.triggerOAuth()
            }
        }
    }
    // While the sign-in waits for the browser: the address for a browser of the user's choosing (the
    // only way on when none could be started), and a way out.
    ColumnLayout {
        visible: account.form.isAuthenticating
        spacing: 6
        Layout.fillWidth: true
        Label {
            text: account.form.authorizationUrl.length === 0 ? Localization.signInWaiting
                                                          : (account.form.browserOpened ? Localization.browserOpenedHint
                                                                                     : Localization.browserOpenFailed)
            color: account.form.authorizationUrl.length > 0 && !account.form.browserOpened ? account.style.orange
                                                                                     : account.style.secondary
            font.pixelSize: account.style.captionSize
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        RowLayout {
            visible: account.form.authorizationUrl.length > 0
            spacing: 8
            Layout.fillWidth: true
            FieldInput {
                id: authorizationUrlField
                text: account.form.authorizationUrl
                readOnly: true
                selectByMouse: true
                font.pixelSize: account.style.captionSize
                Layout.fillWidth: true
                Accessible.name: Localization.signInAddress
            }
            MiniButton {
                id: copyLinkButton
                property bool copied: false
                symbol: "doc.on.clipboard"
                text: copied ? Localization.linkCopied : Localization.copyLink
                Accessible.name: Localization.copyLink
                textSize: 11
                implicitHeight: 26
                onClicked: {
                    DesktopServices.setClipboardText(account.form.authorizationUrl);
                    copied = true;
                }
                Connections {
                    target: account.form
                    function onAuthorizationUrlChanged() {
                        copyLinkButton.copied = false;
                    }
                }
            }
        }
        ActionButton {
            text: Localization.cancelSignIn
            onClicked: account.form.cancelSignIn()
        }
    }
    Label {
        visible: account.form.errorMessage.length > 0
        text: account.form.errorMessage
        color: account.style.red
        font.pixelSize: account.style.captionSize
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
}
