// The cooperative yield of long loops.
#pragma once

namespace ui {

// Handles the events that are waiting (input, painting, timers, network
// replies) and returns without waiting for more. Long loops on the event
// loop's thread call it once per item so the windows stay responsive.
void YieldToEventLoop();

} // namespace ui
