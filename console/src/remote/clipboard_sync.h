#pragma once
// The clipboards of both computers joined during a session: local text and
// pictures go to the agent, local files wait for Ctrl+V and are then uploaded
// and pasted at the customer; the customer's text, pictures and copied files
// reach the local clipboard. Neither side gets back what it just gave.
#include <windows.h>

#include <string>
#include <vector>

#include "api/api.h"
#include "remote/session_state.h"
#include "session/clipboard_rules.h"

namespace vv::remote {

// Reads the local clipboard and sends text or a picture, or arms the file
// paste. Called on activation and on clipboard changes while the session
// window is in front (notices on) and after a re-send request (notices off).
void send_clipboard(SessionShared& s, HWND window, bool notices);

// The frame's clipboard step: the re-send request, the customer's text,
// picture and copied files, the fetched files, and the paste request.
void clipboard_frame_step(const Session& s, HWND window, const std::string& device_id, const api::Client& client);

// Ctrl+V with local files: uploads them into the customer's downloads folder,
// puts them on the customer's clipboard and pastes them there.
void paste_files_thread(std::string device_id, std::vector<std::string> paths, Session s, api::Client client);
// Fetches the files the customer copied into the local copy folder.
void clipboard_files_thread(std::string list_text, std::vector<session::CopiedFile> entries, std::string device_id,
                            Session s, api::Client client);

}  // namespace vv::remote
