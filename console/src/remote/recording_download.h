#pragma once
// Downloading a session recording for the player: into a scratch file that
// the system deletes when its last handle closes, checked for the recording's
// magic, handed over positioned after it.
#include <windows.h>

#include <atomic>
#include <string>

#include "api/api.h"
#include "base/file.h"

namespace vv::remote {

// The open file or the error.
Result<files::File> download_recording(const std::string& session_id, const api::Client& client);

}  // namespace vv::remote
