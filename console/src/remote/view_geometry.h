#pragma once
// What the session window and its window procedure share about the picture:
// its size, the mouse buttons pressed over it, where it is drawn this frame and
// where pointer input belongs to it; and whether a menu or dialog of the
// window is open. One lock per record keeps each record whole.
#include <cstdint>
#include <memory>

#include "remote/session_state.h"

namespace vv::remote {

struct PictureSize {
  std::uint32_t width = 0, height = 0;
};
struct PictureRect {
  float left = 0, top = 0, width = 0, height = 0;  // client pixels
};
struct InputLimits {
  float top = 0, right = 0, bottom = 0;  // client pixels
};

struct ViewGeometry {
  Locked<PictureSize> size;
  Locked<std::uint8_t> pressed;  // bit n: mouse button n held since a press on the picture
  Locked<PictureRect> rect;
  Locked<InputLimits> limits;
};

// True while a popup menu or a modal dialog of the session window is open.
using OverlayFlag = Locked<bool>;

template <class T>
T read_locked(Locked<T>& slot) {
  std::lock_guard lock(slot.lock);
  return slot.value;
}
template <class T>
void write_locked(Locked<T>& slot, T value) {
  std::lock_guard lock(slot.lock);
  slot.value = std::move(value);
}

}  // namespace vv::remote
