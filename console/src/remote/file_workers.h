#pragma once
// The session's file workers: files to the customer's desktop, documents
// printed at the customer, the customer's print jobs opened here, and the
// state of the customer's virtual printer. Each runs on its own thread and
// reports through the session's notices.
#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/api.h"
#include "remote/session_state.h"

namespace vv::remote {

// The file dialog, behind its seam: the owner, the title and one filter (both
// empty for none); the chosen full paths, empty when cancelled.
using ChooseFiles = std::function<std::vector<std::wstring>(HWND owner, std::wstring_view title,
                                                           std::wstring_view filter_name,
                                                           std::wstring_view filter_pattern)>;

struct SendFilesRequest {
  std::optional<std::vector<std::wstring>> files;  // the copied files; none: ask with the dialog
  std::string device_id;
  Session session;
  api::Client client;
  HWND window = nullptr;
  ChooseFiles choose;
};
// "Pošlji datoteke na namizje stranke …" and "Pošlji kopirane datoteke ({}) na
// namizje stranke": each file to the customer's desktop. Runs on its own thread.
void send_to_desktop_thread(SendFilesRequest request);
// Starts it; false when the thread could not start.
bool send_files(SendFilesRequest request);

// "Natisni dokument pri stranki …": chosen PDF files printed at the customer.
void print_at_customer_thread(std::string device_id, Session session, api::Client client, HWND window,
                              ChooseFiles choose);
bool print_at_customer(std::string device_id, Session session, api::Client client, HWND window, ChooseFiles choose);

// The customer's print jobs: fetched with the viewer ticket, stored as
// {id}.pdf in the print folder and opened. Runs until the session ends.
void print_jobs_thread(std::string session_id, std::string viewer_ticket, api::Client client, Session session);

// "Preveri in popravi »Velostran Printer« pri stranki": runs the agent command
// through the caller's runner (the device module's agent command).
using AgentCommand = std::function<api::ApiResult(std::string_view command, nlohmann::json args,
                                                  std::int64_t timeout_seconds)>;
void printer_status_thread(AgentCommand run, Session session);
bool check_printer(AgentCommand run, Session session);

// The dialog and the agent command belong to the modules above this one: the
// program hands them over once at start, and each session window binds the
// agent command to its device.
using DeviceAgentCommand =
    std::function<api::ApiResult(const api::Client& client, std::string_view device_id, std::string_view command,
                                 nlohmann::json args, std::int64_t timeout_seconds)>;
struct FileTools {
  ChooseFiles choose;
  DeviceAgentCommand run_agent;
};
void set_file_tools(FileTools tools);
FileTools file_tools();

}  // namespace vv::remote
