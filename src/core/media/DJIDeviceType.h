#pragma once

#include <QHashFunctions>
#include <QMetaType>
#include <QString>

#include <array>
#include <optional>

// The kind of DJI device behind a volume. The order of the values is the order of allDJIDeviceTypes().
enum class DJIDeviceType { pocket3, pocket4, dji360, genericDJI };

// The stored form of a device kind (its Chinese name).
QString rawValue(DJIDeviceType type);
// The name of a device kind in the interface language.
QString displayText(DJIDeviceType type);

// Accepts exactly the four display texts.
std::optional<DJIDeviceType> djiDeviceTypeFromString(const QString& text);

constexpr std::array<DJIDeviceType, 4> allDJIDeviceTypes() {
    return {DJIDeviceType::pocket3, DJIDeviceType::pocket4, DJIDeviceType::dji360, DJIDeviceType::genericDJI};
}

inline size_t qHash(DJIDeviceType type, size_t seed = 0) noexcept {
    return ::qHash(int(type), seed);
}

Q_DECLARE_METATYPE(DJIDeviceType)
