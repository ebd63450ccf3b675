#pragma once

#include "common/TidemarkError.h"

#include <QString>

// The source file could not be read to the end, or it changed size while it was being uploaded.
class SourceFileError : public TidemarkError {
public:
    explicit SourceFileError(QString description) : m_description(std::move(description)) {}

    static SourceFileError changedDuringUpload(const QString& path);

    QString localizedDescription() const override { return m_description; }

private:
    QString m_description;
};
