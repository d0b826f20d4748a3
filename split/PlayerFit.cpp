#include "split/PlayerFit.h"

#include "platform/ui/Text.h"

PlayerFit FitPlayer(int w, int h)
{
    // A picture without height has no aspect ratio; 0 keeps it out of the
    // sums (only a picture with a side too large uses it).
    const double a = h > 0 ? double(w) / double(h) : 0;
    PlayerFit fit;
    if (w >= 320) {
        fit.left = 30;
        fit.width = 320;
        fit.height = a > 0 ? ui::ToInt32((1 / a) * 320) : 0;
    } else {
        fit.left = ui::ToInt32((320 - w) / 2.0 + 30);
        fit.width = w;
        fit.height = h;
    }
    if (fit.height > 240) {
        fit.height = 240;
        fit.width = ui::ToInt32(a * 240);
        fit.left = ui::ToInt32((320 - fit.width) / 2.0 + 30);
    }
    return fit;
}
