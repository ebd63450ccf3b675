#pragma once

#include <QHashFunctions>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The kind of a media file, decided by its extension. The order of the values is the order of allMediaKinds().
enum class MediaKind { video, rawPhoto, jpegPhoto, audioTrack, subtitleMeta };

// The display text of a kind (the same in both interface languages).
QString rawValue(MediaKind kind);

// Accepts exactly the five display texts.
std::optional<MediaKind> mediaKindFromString(const QString& text);

// The lower-case extensions that make a file this kind.
QStringList extensions(MediaKind kind);

// The kind for a lower-case extension, or none when the extension is not media.
std::optional<MediaKind> mediaKindForExtension(const QString& lowerCaseExtension);

// The stable identifier used by the command line and the JSON output ("video", "rawPhoto", ...).
QString identifier(MediaKind kind);

constexpr std::array<MediaKind, 5> allMediaKinds() {
    return {MediaKind::video, MediaKind::rawPhoto, MediaKind::jpegPhoto, MediaKind::audioTrack,
            MediaKind::subtitleMeta};
}

inline size_t qHash(MediaKind kind, size_t seed = 0) noexcept {
    return ::qHash(int(kind), seed);
}

Q_DECLARE_METATYPE(MediaKind)
