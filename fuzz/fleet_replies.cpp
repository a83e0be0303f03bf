// What the server hands the main window's periphery: file names of "save:"
// and "sheet:" actions, the camera portal's sign-in link, the customers of
// the camera page and the finished sessions of the recordings list.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_input.h"
#include "net/url.h"
#include "pages/action_rules.h"
#include "remote/recordings.h"
#include "admin/tessol_rules.h"

using namespace vv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  // The two strings are cut from the front of the input, each ending early at a backslash followed
  // by another character. The body takes all that is left, so it must be consumed last.
  const std::string name = in.ConsumeRandomLengthString(300);
  const std::string url = in.ConsumeRandomLengthString(300);
  const std::string body = in.ConsumeRemainingBytesAsString();

  const std::string safe = files::safe_base_name(name, "prenos.bin");
  // The bound is 160 bytes, counted on the result and not on the name given, which may be empty or
  // up to 300 bytes long.
  fuzz::require(!safe.empty() && safe.size() <= 150 + 10, "a safe name is short and never empty");
  fuzz::require(safe.find_first_of("/\\:<>\"|?*") == std::string::npos, "no separator, drive or refused character");
  // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and fail the
  // comparison with 0x20.
  for (char c : safe) fuzz::require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F, "no control character");
  fuzz::require(safe != "." && safe != "..", "never a folder reference");
  fuzz::require(pages::sheet_file_name(name).ends_with(".html"), "a sheet ends in .html");

  if (const auto link = admin::checked_tessol_link(url, "https://kamere.example.si/")) {
    // The accepted link is parsed again and judged by its parts, since a text prefix could match
    // while the host is really a different one.
    const auto parsed = net::parse_url(*link);
    fuzz::require(parsed.ok() && parsed.value().scheme == "https" && parsed.value().path == "/vuvi-prijava" &&
                      parsed.value().username.empty() && !parsed.value().has_password &&
                      parsed.value().host == "kamere.example.si",
                  "only an https sign-in link on the portal's host is opened");
  }
  if (const auto web = pages::openable_web_url(url)) fuzz::require(web->find('"') == std::string::npos, "no quote");

  // With exceptions off, bad JSON comes back as a discarded value, which must be tested before
  // use.
  const nlohmann::json reply = nlohmann::json::parse(body, nullptr, false);
  if (!reply.is_discarded()) {
    for (const auto& [id, label] : remote::recording_options(reply)) fuzz::require(!label.empty(), "a label is shown");
    const auto customers = admin::tessol_customer_list(reply);
    // The filter carries the position between calls. If it did not advance, the counting loop
    // below would never end.
    admin::TessolCustomerFilter f{name};
    std::size_t n = 0;
    while (admin::next_tessol_customer_row(f, customers)) ++n;
    fuzz::require(n <= customers.size(), "one row per customer at most");
  }
  return 0;
}
