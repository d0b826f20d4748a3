/*
 * Rows 1 to 3 are fixed lengths; row 0 and any other row give one frame.
 */
#include "split/SegmentUnit.h"

double SegmentUnitSeconds(int unitRow, double fps)
{
    switch (unitRow) {
    case 1: return 1;
    case 2: return 60;
    case 3: return 3600;
    default: return 1 / fps;
    }
}
