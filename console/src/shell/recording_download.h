#pragma once
// Downloading a session recording for the player: into a scratch file that
// the system deletes when its last handle closes, checked for the recording's
// magic, handed over positioned after it.
#include <windows.h>

#include <atomic>
#include <string>

#include "api/api.h"
#include "base/channel.h"
#include "base/file.h"

namespace vv::shell {

// Sends exactly one result, then wakes the main window with WM_APP.
void download_recording_thread(std::string session_id, api::Client client, SharedChannel<Result<files::File>> reply,
                               HWND main_window);
// The same without the channel and the wake: the open file or the error.
Result<files::File> download_recording(const std::string& session_id, const api::Client& client);

}  // namespace vv::shell
