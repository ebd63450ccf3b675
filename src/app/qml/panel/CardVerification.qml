import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tidemark

// A card's "safe to format" check: the button that starts it, its progress, and the verdict it came to.
RowLayout {
    id: verification
    // The card's entry of the panel's storageCards: canVerify, verifying, verifyProgress, verifyText, verifySafe.
    required property var volume
    property bool enabled: true
    readonly property Style style: Style {}
    readonly property bool verifying: volume.verifying === true
    readonly property string verdict: volume.verifyText || ""
    signal verifyRequested()

    spacing: 6

    MiniButton {
        text: Localization.verifyAction
        symbol: "checkmark.circle.fill"
        enabled: verification.enabled && !verification.verifying
        // Two cards each have one: the name says which.
        Accessible.name: Localization.verifyAction + " " + verification.volume.displayName
        onClicked: verification.verifyRequested()
    }
    ProgressBar {
        visible: verification.verifying
        from: 0
        to: 1
        value: verification.volume.verifyProgress || 0
        palette.dark: verification.style.accentFill
        Accessible.name: verification.verdict
        Layout.preferredWidth: 60
    }
    Label {
        visible: verification.verdict.length > 0
        text: verification.verdict
        color: verification.verifying ? verification.style.secondary
                                      : (verification.volume.verifySafe ? verification.style.green
                                                                        : verification.style.orange)
        font.pixelSize: verification.style.caption2Size
        font.weight: verification.verifying ? Font.Normal : Font.DemiBold
        wrapMode: Text.Wrap
        Layout.fillWidth: true
        Layout.minimumWidth: 0
    }
    Item {
        visible: verification.verdict.length === 0
        Layout.fillWidth: true
    }
}
