import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tidemark

// The preferences form: language, OAuth client credentials, sign-in, and the sync settings.
ScrollView {
    id: root
    readonly property Style style: Style {}
    property SettingsForm form: SettingsForm {}
    property SystemPreferences system: SystemPreferences {}

    contentWidth: availableWidth
    ScrollBar.vertical.policy: ScrollBar.AlwaysOn
    background: Rectangle {
        color: root.style.windowBackground
    }
    font.family: style.fontFamily
    // The style's controls draw from the palette: give them the scheme's colours.
    palette: style.palette

    Component.onCompleted: form.loadExistingCredentials()

    component Divider: Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: root.style.faded(root.style.secondary, 0.25)
    }
    component Headline: Label {
        font.pixelSize: root.style.headlineSize
        font.bold: true
    }
    component FieldLabel: Label {
        color: root.style.secondary
        font.pixelSize: root.style.captionSize
    }
    component PasteButton: MiniButton {
        symbol: "doc.on.clipboard"
        text: Localization.paste
        textSize: 11
        implicitHeight: 26
    }
    // Wraps within the row rather than widening the form.
    component Confirmation: Label {
        color: root.style.green
        font.pixelSize: root.style.captionSize
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }

    Item {
        width: root.availableWidth
        implicitHeight: Math.max(640, content.implicitHeight + 40)

        ColumnLayout {
            id: content
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 20
            spacing: 18

            // Header
            RowLayout {
                spacing: 12
                Layout.fillWidth: true
                Symbol {
                    name: "key.fill"
                    color: root.style.accent
                    size: 24
                }
                ColumnLayout {
                    spacing: 2
                    Layout.fillWidth: true
                    Label {
                        text: "Google Drive " + Localization.preferencesTitle
                        font.pixelSize: root.style.title3Size
                        font.bold: true
                    }
                    Label {
                        text: Localization.credentialsSubheader
                        color: root.style.secondary
                        font.pixelSize: root.style.captionSize
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }
            }

            Divider {}

            // Language: the headline keeps its own line, so neither half of it is cut, and the segments share the
            // card's width.
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: languageColumn.implicitHeight + 20
                radius: 8
                color: root.style.controlBackground
                ColumnLayout {
                    id: languageColumn
                    anchors.fill: parent
                    anchors.margins: 10
                    spacing: 8
                    RowLayout {
                        spacing: 6
                        Layout.fillWidth: true
                        Symbol {
                            name: "globe"
                            color: root.style.accent
                            size: 16
                        }
                        Headline {
                            id: languageHeadline
                            text: Localization.languageSetting
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                    }
                    RowLayout {
                        spacing: 4
                        Layout.fillWidth: true
                        Repeater {
                            model: Localization.languages
                            delegate: AbstractButton {
                                id: segment
                                required property var modelData
                                required property int index
                                readonly property bool selected: Localization.currentLanguageId === modelData.id
                                text: modelData.displayName
                                // Each its whole name on one line; the rest of the row is shared out.
                                Layout.fillWidth: true
                                Layout.preferredWidth: segmentLabel.implicitWidth + 16
                                implicitHeight: 26
                                focusPolicy: Qt.StrongFocus
                                hoverEnabled: true
                                Accessible.role: Accessible.RadioButton
                                Accessible.name: modelData.displayName
                                Accessible.description: languageHeadline.text
                                Accessible.checkable: true
                                Accessible.checked: selected
                                Accessible.onPressAction: clicked()
                                contentItem: Label {
                                    id: segmentLabel
                                    text: segment.text
                                    font.pixelSize: root.style.captionSize
                                    color: segment.selected ? root.style.onFill : root.style.text
                                    horizontalAlignment: Text.AlignHCenter
                                    verticalAlignment: Text.AlignVCenter
                                }
                                background: Rectangle {
                                    radius: 5
                                    color: segment.selected ? root.style.accentFill
                                                            : root.style.faded(root.style.secondary,
                                                                               segment.down ? 0.3 : (segment.hovered ? 0.2 : 0.12))
                                    border.width: 1
                                    border.color: root.style.faded(root.style.secondary, 0.25)
                                }
                                FocusRing {
                                    control: segment
                                }
                                onClicked: Localization.currentLanguageId = modelData.id
                            }
                        }
                    }
                }
            }

            // This machine: start at login, and where the secrets live.
            ColumnLayout {
                spacing: 6
                Layout.fillWidth: true
                ToggleSwitch {
                    id: startAtLoginSwitch
                    text: Localization.startAtLogin
                    checked: root.system.startAtLogin
                    font.pixelSize: root.style.subheadlineSize
                    padding: 0
                    focusPolicy: Qt.StrongFocus
                    onToggled: {
                        root.system.startAtLogin = checked
                        // The entry on disk decides, also when writing it failed.
                        checked = Qt.binding(() => root.system.startAtLogin)
                    }
                    Accessible.onPressAction: {
                        toggle();
                        toggled();
                    }
                    Accessible.onToggleAction: {
                        toggle();
                        toggled();
                    }
                    FocusRing {
                        control: startAtLoginSwitch
                    }
                }
                FieldLabel {
                    text: root.system.secretStorageText
                    // A long path breaks anywhere rather than running past the window.
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    Layout.fillWidth: true
                }
            }

            Divider {}

            // Credentials
            ColumnLayout {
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
                        TextField {
                            id: clientIdField
                            text: root.form.clientIdInput
                            placeholderText: "1234567890-abc….apps.googleusercontent.com"
                            selectByMouse: true
                            Layout.fillWidth: true
                            Accessible.name: Localization.clientIdName
                            onTextEdited: root.form.clientIdInput = text
                        }
                        PasteButton {
                            Accessible.name: Localization.pasteClientId
                            ToolTip.text: Localization.pasteClientId
                            ToolTip.visible: hovered
                            ToolTip.delay: 600
                            onClicked: root.form.pasteClientId(DesktopServices.clipboardText())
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
                        TextField {
                            text: root.form.clientSecretInput
                            placeholderText: "GOCSPX-…"
                            echoMode: root.form.showSecret ? TextInput.Normal : TextInput.Password
                            selectByMouse: true
                            Layout.fillWidth: true
                            Accessible.name: Localization.clientSecretName
                            Accessible.passwordEdit: !root.form.showSecret
                            onTextEdited: root.form.clientSecretInput = text
                        }
                        MiniButton {
                            symbol: root.form.showSecret ? "eye.slash" : "eye"
                            implicitHeight: 26
                            implicitWidth: 30
                            textSize: 12
                            Accessible.name: root.form.showSecret ? Localization.hideSecret : Localization.showSecret
                            ToolTip.text: Accessible.name
                            ToolTip.visible: hovered
                            ToolTip.delay: 600
                            onClicked: root.form.showSecret = !root.form.showSecret
                        }
                        PasteButton {
                            Accessible.name: Localization.pasteClientSecret
                            ToolTip.text: Localization.pasteClientSecret
                            ToolTip.visible: hovered
                            ToolTip.delay: 600
                            onClicked: root.form.pasteClientSecret(DesktopServices.clipboardText())
                        }
                    }
                }
                RowLayout {
                    spacing: 8
                    Layout.fillWidth: true
                    ActionButton {
                        text: Localization.saveToKeychain
                        prominent: true
                        enabled: root.form.canSaveCredentials
                        textSize: 12
                        onClicked: root.form.saveCredentials()
                    }
                    Confirmation {
                        visible: root.form.saveSuccessMessage.length > 0
                        text: root.form.saveSuccessMessage
                    }
                }
            }

            Divider {}

            // Account status
            ColumnLayout {
                spacing: 12
                Layout.fillWidth: true
                Headline {
                    text: Localization.authStatusSection
                }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: statusRow.implicitHeight + 24
                    radius: 8
                    color: root.style.controlBackground
                    RowLayout {
                        id: statusRow
                        anchors.fill: parent
                        anchors.margins: 12
                        Rectangle {
                            implicitWidth: 10
                            implicitHeight: 10
                            radius: 5
                            color: Auth.isAuthenticated ? root.style.green
                                                        : (Auth.needsSignIn ? root.style.red : root.style.orange)
                        }
                        ColumnLayout {
                            spacing: 2
                            Layout.fillWidth: true
                            Label {
                                text: Auth.isAuthenticated ? Localization.connectedGoogleDrive
                                                           : (Auth.needsSignIn ? Localization.signInExpiredHeader
                                                                               : Localization.notAuthorizedGoogleDrive)
                                color: Auth.needsSignIn ? root.style.red : root.style.text
                                font.pixelSize: root.style.subheadlineSize
                                font.weight: Font.DemiBold
                            }
                            Label {
                                visible: Auth.needsSignIn
                                text: Localization.signInExpiredDetail
                                color: root.style.red
                                font.pixelSize: root.style.caption2Size
                                wrapMode: Text.Wrap
                                Layout.fillWidth: true
                            }
                            Label {
                                visible: Auth.userEmail.length > 0
                                text: Localization.currentAccountLabel(Auth.userEmail)
                                color: root.style.secondary
                                font.pixelSize: root.style.caption2Size
                                elide: Text.ElideRight
                                Layout.fillWidth: true
                            }
                        }
                        ActionButton {
                            visible: Auth.isAuthenticated
                            text: Localization.signOut
                            onClicked: root.form.signOut()
                        }
                        ActionButton {
                            visible: !Auth.isAuthenticated
                            text: root.form.isAuthenticating ? Localization.openingBrowser
                                                             : (Auth.needsSignIn ? Localization.signInAgain
                                                                                 : Localization.signInGoogle)
                            prominent: true
                            enabled: Auth.hasClientCredentials && !root.form.isAuthenticating
                            onClicked: root.form.triggerOAuth()
                        }
                    }
                }
                // While the sign-in waits for the browser: the address for a browser of the user's choosing (the
                // only way on when none could be started), and a way out.
                ColumnLayout {
                    visible: root.form.isAuthenticating
                    spacing: 6
                    Layout.fillWidth: true
                    Label {
                        text: root.form.authorizationUrl.length === 0 ? Localization.signInWaiting
                                                                      : (root.form.browserOpened ? Localization.browserOpenedHint
                                                                                                 : Localization.browserOpenFailed)
                        color: root.form.authorizationUrl.length > 0 && !root.form.browserOpened ? root.style.orange
                                                                                                 : root.style.secondary
                        font.pixelSize: root.style.captionSize
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                    RowLayout {
                        visible: root.form.authorizationUrl.length > 0
                        spacing: 8
                        Layout.fillWidth: true
                        TextField {
                            id: authorizationUrlField
                            text: root.form.authorizationUrl
                            readOnly: true
                            selectByMouse: true
                            font.pixelSize: root.style.captionSize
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
                                DesktopServices.setClipboardText(root.form.authorizationUrl);
                                copied = true;
                            }
                            Connections {
                                target: root.form
                                function onAuthorizationUrlChanged() {
                                    copyLinkButton.copied = false;
                                }
                            }
                        }
                    }
                    ActionButton {
                        text: Localization.cancelSignIn
                        onClicked: root.form.cancelSignIn()
                    }
                }
                Label {
                    visible: root.form.errorMessage.length > 0
                    text: root.form.errorMessage
                    color: root.style.red
                    font.pixelSize: root.style.captionSize
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }

            Divider {}

            // Target folder and filters
            ColumnLayout {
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
                        TextField {
                            text: root.form.targetFolderInput
                            placeholderText: Localization.targetFolderPlaceholder
                            selectByMouse: true
                            Layout.fillWidth: true
                            Accessible.name: Localization.targetFolderName
                            onTextEdited: root.form.targetFolderInput = text
                        }
                        PasteButton {
                            Accessible.name: Localization.pasteTargetFolder
                            ToolTip.text: Localization.pasteTargetFolder
                            ToolTip.visible: hovered
                            ToolTip.delay: 600
                            onClicked: root.form.pasteTargetFolder(DesktopServices.clipboardText())
                        }
                    }
                    // A link or ID of a folder Tidemark cannot reach: why, and what to enter instead.
                    Label {
                        visible: root.form.targetFolderError.length > 0
                        text: root.form.targetFolderError
                        color: root.style.red
                        font.pixelSize: root.style.caption2Size
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                        Accessible.description: text
                    }
                }
                ToggleSwitch {
                    id: dateSubfolderSwitch
                    text: Localization.createDateSubfolder
                    checked: root.form.createDateSubfolderInput
                    font.pixelSize: root.style.subheadlineSize
                    padding: 0
                    focusPolicy: Qt.StrongFocus
                    Layout.fillWidth: true
                    onToggled: root.form.createDateSubfolderInput = checked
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
                        text: Localization.junkFilterThresholdLabel
                        font.pixelSize: root.style.subheadlineSize
                    }
                    // Steps stay within 1-100; a stored value outside that range is shown as it is.
                    RowLayout {
                        spacing: 4
                        Layout.preferredWidth: 140
                        Label {
                            text: root.form.minVideoSizeMBInput + " MB"
                            font.pixelSize: root.style.subheadlineSize
                            horizontalAlignment: Text.AlignRight
                            Layout.fillWidth: true
                        }
                        MiniButton {
                            text: "−"
                            textSize: 12
                            implicitWidth: 22
                            implicitHeight: 20
                            Accessible.name: Localization.decreaseThreshold
                            enabled: root.form.minVideoSizeMBInput > 1
                            onClicked: root.form.minVideoSizeMBInput = Math.max(1, Math.min(100, root.form.minVideoSizeMBInput - 1))
                        }
                        MiniButton {
                            text: "+"
                            textSize: 12
                            implicitWidth: 22
                            implicitHeight: 20
                            Accessible.name: Localization.increaseThreshold
                            enabled: root.form.minVideoSizeMBInput < 100
                            onClicked: root.form.minVideoSizeMBInput = Math.min(100, Math.max(1, root.form.minVideoSizeMBInput + 1))
                        }
                    }
                    Label {
                        text: Localization.junkFilterExplanation
                        color: root.style.secondary
                        font.pixelSize: root.style.caption2Size
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }
                RowLayout {
                    spacing: 8
                    Layout.fillWidth: true
                    Label {
                        text: Localization.uploadSpeedLimitLabel
                        font.pixelSize: root.style.subheadlineSize
                    }
                    // Steps of 1 MB/s up to 10, then 5 up to 50, then 10; 0 is unlimited.
                    RowLayout {
                        spacing: 4
                        Layout.preferredWidth: 140
                        Label {
                            text: root.form.uploadSpeedLimitInput > 0 ? root.form.uploadSpeedLimitInput + " MB/s"
                                                                      : Localization.uploadSpeedUnlimited
                            font.pixelSize: root.style.subheadlineSize
                            horizontalAlignment: Text.AlignRight
                            Layout.fillWidth: true
                        }
                        MiniButton {
                            text: "−"
                            textSize: 12
                            implicitWidth: 22
                            implicitHeight: 20
                            Accessible.name: Localization.decreaseSpeedLimit
                            enabled: root.form.uploadSpeedLimitInput > 0
                            onClicked: {
                                const v = root.form.uploadSpeedLimitInput
                                root.form.uploadSpeedLimitInput = v > 50 ? v - 10 : v > 10 ? v - 5 : v - 1
                            }
                        }
                        MiniButton {
                            text: "+"
                            textSize: 12
                            implicitWidth: 22
                            implicitHeight: 20
                            Accessible.name: Localization.increaseSpeedLimit
                            enabled: root.form.uploadSpeedLimitInput < 10000
                            onClicked: {
                                const v = root.form.uploadSpeedLimitInput
                                root.form.uploadSpeedLimitInput = v >= 50 ? v + 10 : v >= 10 ? v + 5 : v + 1
                            }
                        }
                    }
                    Label {
                        text: Localization.uploadSpeedLimitExplanation
                        color: root.style.secondary
                        font.pixelSize: root.style.caption2Size
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }
                RowLayout {
                    spacing: 8
                    Layout.fillWidth: true
                    ActionButton {
                        text: Localization.saveTargetSettingsBtn
                        prominent: true
                        enabled: !root.form.isCheckingTargetFolder
                        onClicked: root.form.saveTargetSettings()
                    }
                    Confirmation {
                        visible: root.form.targetSavedMessage.length > 0
                        text: root.form.targetSavedMessage
                    }
                }
            }

            Divider {}

            // Help
            RowLayout {
                spacing: 6
                Layout.fillWidth: true
                Symbol {
                    name: "questionmark.circle"
                    color: root.style.secondary
                    size: 12
                }
                Label {
                    text: Localization.helpGuide
                    color: root.style.secondary
                    font.pixelSize: root.style.caption2Size
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                AbstractButton {
                    id: guideLink
                    text: Localization.viewGuide
                    contentItem: Label {
                        text: guideLink.text
                        color: root.style.accent
                        font.pixelSize: root.style.caption2Size
                        font.underline: guideLink.hovered || guideLink.visualFocus
                    }
                    hoverEnabled: true
                    focusPolicy: Qt.StrongFocus
                    Accessible.role: Accessible.Link
                    Accessible.onPressAction: clicked()
                    onClicked: DesktopServices.openUrl(root.form.credentialsConsoleUrl)
                    FocusRing {
                        control: guideLink
                    }
                }
            }
        }
    }
}
