import QtQuick

// Colour roles and text sizes shared by the panel and the preferences window; colours follow the system palette
// so the views stay readable in dark and light themes.
QtObject {
    readonly property SystemPalette system: SystemPalette {
        colorGroup: SystemPalette.Active
    }

    readonly property color accent: system.highlight
    readonly property color text: system.windowText
    readonly property color secondary: Qt.rgba(system.windowText.r, system.windowText.g, system.windowText.b, 0.58)
    readonly property color green: "#2fb350"
    readonly property color orange: "#f28a00"
    readonly property color red: "#e5372c"
    readonly property color blue: "#1e7cf2"
    readonly property color controlBackground: system.base
    readonly property color windowBackground: system.window

    // Text styles, in pixels.
    readonly property int titleSize: 20
    readonly property int title2Size: 17
    readonly property int title3Size: 15
    readonly property int headlineSize: 13
    readonly property int subheadlineSize: 12
    readonly property int captionSize: 11
    readonly property int caption2Size: 10

    // A text built by a function of Localization, for a binding: QML re-runs a binding only when a property it
    // read changes, and never sees what a C++ function reads. Passing Localization.currentLanguageId here makes
    // the binding read the language, so the text follows a switch at once.
    function localized(language, text) {
        return text;
    }

    function faded(c, opacity) {
        return Qt.rgba(c.r, c.g, c.b, opacity);
    }

    // A colour role by name, as the checklist rows name them.
    function role(name) {
        switch (name) {
        case "accent":
            return accent;
        case "orange":
            return orange;
        case "green":
            return green;
        case "red":
            return red;
        case "blue":
            return blue;
        }
        return secondary;
    }
}
