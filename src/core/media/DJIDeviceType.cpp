/*
 * Maps each device kind to a fixed stored string and to a translated interface label, and parses a
 * stored string back into its kind.
 */
#include "media/DJIDeviceType.h"

#include <QCoreApplication>

QString rawValue(DJIDeviceType type) {
    switch (type) {
    case DJIDeviceType::pocket3:
        return QStringLiteral("DJI Osmo Pocket 3");
    case DJIDeviceType::pocket4:
        return QStringLiteral("DJI Osmo Pocket 4");
    case DJIDeviceType::dji360:
        return QStringLiteral("DJI 360 全景相机");
    case DJIDeviceType::genericDJI:
        return QStringLiteral("DJI 媒体设备 (读卡器/直连)");
    }
    // Reached only for a value outside the four enumerators, such as a cast integer; the result is
    // an empty string.
    return {};
}

// Scans the kinds in enum order and compares the text exactly, case included, against each kind's
// rawValue; anything else yields nullopt.
std::optional<DJIDeviceType> djiDeviceTypeFromString(const QString& text) {
    for (const DJIDeviceType type : allDJIDeviceTypes()) {
        if (rawValue(type) == text)
            return type;
    }
    return std::nullopt;
}

QString displayText(DJIDeviceType type) {
    switch (type) {
    case DJIDeviceType::pocket3:
    case DJIDeviceType::pocket4:
        // The pocket kinds show their stored string untranslated.
        return rawValue(type);
    case DJIDeviceType::dji360:
        return QCoreApplication::translate("DJIDeviceType", "DJI 360 Camera");
    case DJIDeviceType::genericDJI:
        return QCoreApplication::translate("DJIDeviceType", "DJI Media Device (card reader/direct)");
    }
    return {};
}
