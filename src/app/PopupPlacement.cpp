#include "PopupPlacement.h"

#include <algorithm>

namespace PopupPlacement {

namespace {

// Keeps [start, start + length) inside [low, high); a popup larger than the range starts at low.
int clampInto(int start, int length, int low, int high) {
    return std::max(low, std::min(start, high - length));
}

} // namespace

QPoint popupPosition(const QRect& iconGeometry, const QRect& availableScreen, const QSize& popupSize) {
    const int left = availableScreen.left() + margin;
    const int top = availableScreen.top() + margin;
    const int right = availableScreen.left() + availableScreen.width() - margin;
    const int bottom = availableScreen.top() + availableScreen.height() - margin;

    if (!iconGeometry.isValid() || iconGeometry.isEmpty())
        return {clampInto(right - popupSize.width(), popupSize.width(), left, right), top};

    const int iconCentreX = iconGeometry.left() + iconGeometry.width() / 2;
    const int iconCentreY = iconGeometry.top() + iconGeometry.height() / 2;
    const int x = clampInto(iconCentreX - popupSize.width() / 2, popupSize.width(), left, right);
    // A panel in the lower half of the screen opens the popup upwards.
    const bool iconInLowerHalf = iconCentreY > availableScreen.top() + availableScreen.height() / 2;
    const int preferredY = iconInLowerHalf ? iconGeometry.top() - margin - popupSize.height()
                                           : iconGeometry.top() + iconGeometry.height() + margin;
    return {x, clampInto(preferredY, popupSize.height(), top, bottom)};
}

} // namespace PopupPlacement
