// Mouse cursors a control can show while the pointer is over it.
#pragma once

namespace ui {

enum class MouseCursor { StandardPointer, FingerPointer, IBeam, Wait };

// The names the windows use (System.Cursors.FingerPointer and so on).
namespace Cursors {
inline constexpr MouseCursor StandardPointer = MouseCursor::StandardPointer;
inline constexpr MouseCursor FingerPointer = MouseCursor::FingerPointer;
inline constexpr MouseCursor IBeam = MouseCursor::IBeam;
inline constexpr MouseCursor Wait = MouseCursor::Wait;
}  // namespace Cursors

}  // namespace ui
