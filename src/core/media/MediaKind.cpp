/*
 * Maps each MediaKind to its display text, its lower-case extensions and its stable identifier,
 * and maps display texts and extensions back to a kind. The reverse lookups walk allMediaKinds()
 * and compare against the forward switches, so each text or extension is written in one place
 * only.
 */
#include "media/MediaKind.h"

QString rawValue(MediaKind kind) {
    switch (kind) {
    case MediaKind::video:
        return QStringLiteral("主视频流 (4K/8K/360 .OSV/.MP4)");
    case MediaKind::rawPhoto:
        return QStringLiteral("RAW 照片 (DNG)");
    case MediaKind::jpegPhoto:
        return QStringLiteral("标准照片 (JPG)");
    case MediaKind::audioTrack:
        return QStringLiteral("专业独立音频 (DJI Mic 2 .WAV)");
    case MediaKind::subtitleMeta:
        return QStringLiteral("飞控/元数据字幕 (SRT)");
    }
    // Reached only for a value outside the five enumerators; the same holds for the empty results
    // after the other switches.
    return {};
}

// Exact, case-sensitive comparison against each display text; any other text, the empty one
// included, gives none.
std::optional<MediaKind> mediaKindFromString(const QString& text) {
    for (const MediaKind kind : allMediaKinds()) {
        if (rawValue(kind) == text)
            return kind;
    }
    return std::nullopt;
}

QStringList extensions(MediaKind kind) {
    switch (kind) {
    case MediaKind::video:
        return {QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("osv")};
    case MediaKind::rawPhoto:
        return {QStringLiteral("dng")};
    case MediaKind::jpegPhoto:
        return {QStringLiteral("jpg"), QStringLiteral("jpeg")};
    case MediaKind::audioTrack:
        return {QStringLiteral("wav")};
    case MediaKind::subtitleMeta:
        return {QStringLiteral("srt")};
    }
    return {};
}

// No lower-casing happens here: "dng" gives rawPhoto, "DNG" gives none.
std::optional<MediaKind> mediaKindForExtension(const QString& lowerCaseExtension) {
    // First match in declaration order decides.
    for (const MediaKind kind : allMediaKinds()) {
        if (extensions(kind).contains(lowerCaseExtension))
            return kind;
    }
    return std::nullopt;
}

QString identifier(MediaKind kind) {
    switch (kind) {
    case MediaKind::video:
        return QStringLiteral("video");
    case MediaKind::rawPhoto:
        return QStringLiteral("rawPhoto");
    case MediaKind::jpegPhoto:
        return QStringLiteral("jpegPhoto");
    case MediaKind::audioTrack:
        return QStringLiteral("audioTrack");
    case MediaKind::subtitleMeta:
        return QStringLiteral("subtitleMeta");
    }
    return {};
}
