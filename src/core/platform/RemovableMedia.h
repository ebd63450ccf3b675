#pragma once

#include <QString>

#include <optional>

namespace RemovableMedia {

// Whether the volume mounted at mountPoint lies on removable media (an SD card in a slot or reader, a camera or
// stick on USB), as the device itself says; none when the volume has no block device to ask (tmpfs, a bind mount of
// one) or the platform cannot tell. The volume's label says nothing: cards are often unlabeled.
std::optional<bool> isRemovable(const QString& mountPoint);

} // namespace RemovableMedia
