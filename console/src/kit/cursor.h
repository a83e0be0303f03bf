// The mouse cursor a frame asks for. Under Wine, loading a system cursor and
// setting one each cost a call into the window server, paid on every frame of
// a session window at 60 frames a second; the set cursor only changes when a
// frame asks for another one or when the system may have changed it since.
#pragma once

#include <windows.h>

namespace vv::kit {

enum class FrameCursor { Arrow, Hand, ResizeWE };

// Sets the cursor unless this thread set the same one and no WM_SETCURSOR
// has reached one of its windows since.
void set_frame_cursor(FrameCursor which);

// A WM_SETCURSOR reached one of this thread's windows: the pointer moved and
// whatever set the cursor last may not have been this thread's frame.
void cursor_may_have_changed();

}  // namespace vv::kit
