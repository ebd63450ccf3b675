/*
 * Builds the translated error that names the file whose content changed mid-upload.
 */
#include "upload/SourceFileError.h"

#include <QCoreApplication>

SourceFileError SourceFileError::changedDuringUpload(const QString& path) {
    return SourceFileError(
        QCoreApplication::translate("SourceFileError", "The source file changed during the upload: %1").arg(path));
}
