#pragma once
// The installations page's workers: each does one request on its own thread
// (the live screen's repeats one whose answer would change nothing), answers
// once over its channel and wakes the window.
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "api/api.h"
#include "base/worker.h"
#include "windows_installations/installation_texts.h"
#include "windows_installations/page_state.h"
#include "windows_installations/screen_reply.h"

namespace vv::windows_installations {

void list_requests_thread(const api::Client& client, const Answer<api::ApiResult>& answer);
void list_sites_thread(const api::Client& client, const Answer<api::ApiResult>& answer);
void create_request_thread(const api::Client& client, const nlohmann::json& body, const Answer<api::ApiResult>& answer);
void request_action_thread(const api::Client& client, const std::string& path, const std::optional<nlohmann::json>& body,
                           const Answer<api::ApiResult>& answer);
// Asks for the picture after delay_ms, again while the answer changes nothing
// the view shows after `last` (see LivePoll), and answers with the first that does.
void live_screen_thread(const std::string& path, const api::Client& client, int delay_ms, const ShownAnswer& last,
                        const std::weak_ptr<LivePoll>& poll, const Answer<ScreenResult>& answer);

// One GET of a picture path with the current token, a second one after a 401
// when a newer token is in place; its result.
ScreenResult fetch_screen(const api::Client& client, const std::string& path);

// The starts the page uses; a start that fails is the error's text.
Result<Pending<api::ApiResult>> start_list_requests(const api::Client& client, HWND window);
Result<Pending<api::ApiResult>> start_list_sites(const api::Client& client, HWND window);
Result<Pending<api::ApiResult>> start_create_request(const api::Client& client, nlohmann::json body, HWND window);
Result<Pending<api::ApiResult>> start_request_action(const api::Client& client, std::string path,
                                                     std::optional<nlohmann::json> body, HWND window);
Result<Pending<ScreenResult>> start_live_screen(const api::Client& client, std::string path, int delay_ms,
                                               ShownAnswer last, std::weak_ptr<LivePoll> poll, HWND window);

}  // namespace vv::windows_installations
