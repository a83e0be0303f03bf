// What the customer's computer and the transfer service send about files: the
// list of copied files (path TAB size lines), the names they get here, and
// the transfer record, place list, print-job list and printer state read by key.
#include <string>

#include <nlohmann/json.hpp>

#include "base/json_fields.h"
#include "fuzz_input.h"
#include "session/clipboard_rules.h"
#include "session/print_rules.h"
#include "transfer/transfer_rules.h"

using namespace vv;

// The same bytes are read in four ways: as a list of copied files, as an id, as JSON and as a file
// name. The parsed list feeds the local names and the part names, while the JSON goes to each
// reader by key, whatever its shape.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const auto files = session::parse_copied_files(text);
  const auto names = session::copied_local_names(files);
  fuzz::require(names.size() == files.size(), "one local name per copied file");
  for (const auto& n : names) {
    fuzz::require(!n.empty() && n != "." && n != "..", "a name is never empty or a dot name");
    fuzz::require(n.find_first_of("\\/:") == std::string::npos, "a name has no separator, drive or stream");
  }
  for (const auto& f : files) (void)transfer::part_file_name(f.path, f.path);
  const std::string id = transfer::safe_id(text);
  // An empty id passes too, since the search then finds nothing.
  fuzz::require(id.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-") ==
                    std::string::npos,
                "a temporary name keeps only plain id characters");

  const auto json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_discarded()) {
    (void)transfer::resume_offset(json);
    (void)transfer::transfer_state(json);
    (void)transfer::failure_text(json);
    (void)vv::json_field_text(json, "sha256");
    (void)transfer::find_place_path(json, "Namizje");
    // The places are looked for at the top level and again under "data". On a const object,
    // operator[] needs the key to exist, so contains comes first.
    if (json.is_object() && json.contains("data")) (void)transfer::find_place_path(json["data"], "Prenosi");
    (void)session::printer_status_text(json);
    // Iterating an object would visit its values, so only an array counts as a job list.
    if (json.is_array())
      for (const auto& job : json)
        if (job.is_object()) {
          const std::string id = vv::json_field_text(job, "id");
          // Ids the rule turns down are not checked further.
          if (session::valid_print_job_id(id))
            fuzz::require(id.find_first_of("/\\.") == std::string::npos, "a job id names no path");
          (void)session::print_job_title(job);
        }
  }
  // The dot has to stay in one of the halves: for a.txt, the parts "a" and "txt" would fail.
  const auto split = transfer::split_extension(text);
  fuzz::require(split.stem + split.extension == text, "stem and extension make the name");
  return 0;
}
