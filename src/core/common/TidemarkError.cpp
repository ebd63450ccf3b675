/*
 * Builds the what() text lazily from the localised description and caches it.
 */
#include "common/TidemarkError.h"

const char* TidemarkError::what() const noexcept {
    if (m_what.isEmpty())
        m_what = localizedDescription().toUtf8();
    return m_what.constData();
}
