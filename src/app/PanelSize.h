#pragma once

#include <QSize>

// Both containers give the panel the same content size.
namespace PanelSize {
inline QSize size() {
    return {440, 645};
}
} // namespace PanelSize
