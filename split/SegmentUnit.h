// The units of the segment length ("frame", "second", "minute", "hour": the
// rows of the split window's unit popup) in seconds.
#pragma once

// Seconds of one unit of the popup's row: 1 / fps for "frame" (row 0), 1, 60
// and 3600 for rows 1 to 3. A row outside 0 to 3 counts as row 0, like the
// popup itself restores it.
double SegmentUnitSeconds(int unitRow, double fps);
