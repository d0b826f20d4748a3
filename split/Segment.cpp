/*
 * Plain accessors over start and end in seconds; the duration is computed at each call, so setting
 * either end changes it.
 */
#include "split/Segment.h"

Segment::Segment(double start, double end) : startPos(start), endPos(end) {}

double Segment::getStart() const { return startPos; }
double Segment::getEnd() const { return endPos; }
void Segment::setStart(double seconds) { startPos = seconds; }
void Segment::setEnd(double seconds) { endPos = seconds; }
double Segment::getDuration() const { return endPos - startPos; }
