#pragma once
// The one path by which device tools and the checks tab write a device note:
// cut the text, POST it on a worker, show the outcome as a toast when the
// answer is taken in a later frame.
#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "api/api.h"
#include "base/worker.h"
#include "kit/toast_queue.h"
#include "kit/ui.h"

namespace vv::device_tools {

// The receiving end of one running note save; empty when none runs.
using NoteSave = Pending<api::ApiResult>;

inline constexpr std::size_t note_limit_chars = 7900;
inline constexpr std::string_view note_cut_marker = "\n\xE2\x80\xA6 (skrajšano)";

// At most 7,900 characters (Unicode scalar values), else the first 7,900 and
// "\n… (skrajšano)".
std::string cut_note_text(std::string_view text);

// Worker body: POST /api/devices/{id}/notes {"text"}; the id is one
// percent-encoded path segment (an empty id sends nothing).
api::ApiResult save_note_thread(api::Client client, std::string device_id, std::string text);

// Starts save_note_thread with the text as it is (the caller has cut it) into
// the slot; a running save's answer is dropped. A thread that cannot start
// shows the error toast and leaves the slot empty.
void start_note_worker(kit::Ui& ui, NoteSave& slot, HWND window, const api::Client& client,
                       std::string_view device_id, std::string text);

// cut_note_text, then start_note_worker.
void start_save_note(kit::Ui& ui, NoteSave& slot, HWND window, const api::Client& client,
                     std::string_view device_id, std::string_view text);

// At the start of each frame of the tool: takes a finished save's answer and
// shows it: "Shranjeno med opombe naprave." or the error toast. Success texts
// differ per caller (the checks reports say their own), hence the parameter.
void poll_save_note(kit::Ui& ui, NoteSave& slot, std::string_view success_text = "Shranjeno med opombe naprave.",
                    kit::ToastKind success_kind = kit::ToastKind::Success);

}  // namespace vv::device_tools
