/*
 * Checks an update package and unpacks its program. Each of the two entry functions takes over a
 * source, opens the archive anew and returns an error at the first demand that fails. The manifest
 * is read whole under a small limit, while the program goes to the sink piece by piece, so the
 * same routine can write the file or merely test the package.
 */
#include "update/package_archive.h"

#include <nlohmann/json.hpp>

#include "base/json_fields.h"
#include "base/json_text.h"
#include "base/try.h"
#include "base/utf.h"

namespace vv::update {
namespace {

constexpr std::size_t k_max_manifest = 8192;
constexpr std::uint64_t k_max_program = 536870912;
constexpr const char* k_bad_manifest = "Manifest paketa ni veljaven.";
constexpr const char* k_ambiguous = "Podpisani paket vsebuje dvoumen zapis programa.";

// Both separators count. A name that ends in one gives an empty part, so a folder entry written
// that way never matches the program.
std::string_view last_part(std::string_view name) {
  const auto pos = name.find_last_of("/\\");
  return pos == std::string_view::npos ? name : name.substr(pos + 1);
}

bool string_is(const nlohmann::json& j, const char* key, std::string_view want) {
  const std::string* v = json_field_string(j, key);
  return v && *v == want;
}

}  // namespace

Status check_manifest_in(zip::Source source, const std::string& version) {
  VV_TRY_LET(archive, zip::open(std::move(source)));
  VV_TRY_LET(index, zip::find(*archive, manifest_name));
  const zip::Entry& entry = archive->entries[*index];
  if (zip::is_symlink(entry) || entry.uncompressed_size == 0 || entry.uncompressed_size > k_max_manifest)
    return make_error(k_bad_manifest);
  VV_TRY_LET(reader, zip::open_entry(*archive, *index));
  // One byte above the limit, so an entry that unpacks to more than it declared shows up as 8193
  // bytes read and is refused.
  std::string text(k_max_manifest + 1, '\0');
  VV_TRY_LET(got, reader->read_full(text.data(), text.size()));
  if (*got > k_max_manifest) return make_error(k_bad_manifest);
  text.resize(*got);
  auto parsed = parse_json(text);
  if (!parsed) return make_error("Manifest paketa ni veljaven JSON: " + parsed.error().message);
  const nlohmann::json& manifest = *parsed;
  if (!manifest.is_object() || !string_is(manifest, "format", package_format) ||
      !string_is(manifest, "version", version) || !string_is(manifest, "architecture", "x64") ||
      !string_is(manifest, "executable", package_program_name))
    return make_error(k_bad_manifest);
  return {};
}

Status extract_program_from(zip::Source source, const ByteSink& sink) {
  VV_TRY_LET(archive, zip::open(std::move(source)));
  if (archive->entries.size() > max_package_entries) return make_error("Preveč datotek v podpisanem paketu.");
  if (archive->entries.empty()) return make_error("Paket ne vsebuje programa.");

  std::optional<std::size_t> program;
  // The loop goes on after a match so that a second program entry is found and refused. An entry
  // whose data offset cannot be resolved fails the package even when it is not the program.
  for (std::size_t i = 0; i < archive->entries.size(); ++i) {
    VV_TRY(zip::data_offset(*archive, i));
    const zip::Entry& e = archive->entries[i];
    if (ascii_lower(last_part(e.name)) != ascii_lower(package_program_name)) continue;
    if (program || zip::is_symlink(e) || !zip::is_enclosed_name(e.name)) return make_error(k_ambiguous);
    program = i;
  }
  if (!program) return make_error("Paket ne vsebuje programa.");

  VV_TRY_LET(reader, zip::open_entry(*archive, *program));
  const std::uint64_t size = archive->entries[*program].uncompressed_size;
  if (size < 2 || size > k_max_program) return make_error("Velikost programa v podpisanem paketu ni veljavna.");

  std::uint8_t head[2];
  VV_TRY_LET(got, reader->read_full(head, 2));
  if (*got < 2) return make_error("Zapis programa v paketu je prekratek.");
  // MZ opens a Windows executable; nothing reaches the sink before this test.
  if (head[0] != 'M' || head[1] != 'Z') return make_error("Paket ne vsebuje izvršljive datoteke Windows.");
  if (auto st = sink(head, 2); !st) return st;

  // One byte more than expected, so the reader reaches the end and checks the CRC.
  std::uint64_t allowance = size - 1, copied = 0;
  std::vector<std::uint8_t> buf(8192);
  // For a size of 10000 the head took 2 bytes and allowance starts at 9999. Full reads bring 8192
  // and then 1806 bytes, the next returns 0, and copied is 9998 as required. An entry with more
  // data reaches 9999 and fails the comparison.
  while (allowance > 0) {
    VV_TRY_LET(n, reader->read(buf.data(), static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), allowance))));
    if (*n == 0) break;
    if (auto st = sink(buf.data(), *n); !st) return st;
    copied += *n;
    allowance -= *n;
  }
  // The sink already has the bytes when the sizes differ, so a caller must drop its output on an
  // error.
  if (copied != size - 2) return make_error("Velikost razširjenega programa se ne ujema s paketom.");
  return {};
}

}  // namespace vv::update
