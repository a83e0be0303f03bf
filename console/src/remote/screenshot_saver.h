#pragma once
// Saving the customer's picture as a PNG file the technician names.
#include <windows.h>

#include <string>

#include "remote/video_pipeline.h"

namespace vv::remote {

// "{year}{month}{day}-{hour}{minute}{second}", each zero-padded.
std::string screenshot_stamp(const SYSTEMTIME& t);
// "VelostranVuvi-{device}-{stamp}.png"
std::string screenshot_file_name(std::string_view device, std::string_view stamp);
// What the save dialog proposes: the file name's first 1,000 UTF-16 units,
// one fewer when the last would be half of a surrogate pair.
std::wstring proposed_screenshot_name(std::string_view device, std::string_view stamp);

// Asks for the path with the save dialog (owned by the session window) and
// writes the picture there; a cancel or a failure leaves no file and shows nothing.
void save_screenshot_thread(std::string device_name, BgrxPicture picture, HWND window);

}  // namespace vv::remote
