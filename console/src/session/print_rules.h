#pragma once
// The pure rules of printing in a session: which print jobs are taken, which
// list cycles ask for them, which files print at the customer, and the
// texts of the printer's state. No system calls.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vv::session {

// Exactly 36 characters, each a hexadecimal digit or a hyphen.
bool valid_print_job_id(std::string_view id);
// The job's "fileName" when it is text, else "dokument".
std::string print_job_title(const nlohmann::json& job);
// Cycles 1 to 40 ask, then every fourth.
bool print_list_cycle(std::uint64_t cycle);
// A name that ends in ".pdf" (any case) after at least one other character.
bool pdf_file_name(std::string_view name);
// The notice of "printer.status" from the command's result: its "data" object
// ("installed", "driverName", "pendingJobs", "setupError"), read by key; a
// result that carries those members itself is read as it is.
std::string printer_status_text(const nlohmann::json& result);

}  // namespace vv::session
