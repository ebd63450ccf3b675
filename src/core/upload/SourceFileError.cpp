#include "upload/SourceFileError.h"

SourceFileError SourceFileError::changedDuringUpload(const QString& path) {
    return SourceFileError(QStringLiteral("本地源文件在上传过程中发生了变化：") + path);
}
