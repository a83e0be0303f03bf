#include "update/package_archive.h"

#include <nlohmann/json.hpp>

#include "base/json_text.h"
#include "base/utf.h"

namespace vv::update {
namespace {

constexpr std::size_t k_max_manifest = 8192;
constexpr std::uint64_t k_max_program = 536870912;
constexpr const char* k_bad_manifest = "Manifest paketa ni veljaven.";
constexpr const char* k_ambiguous = "Podpisani paket vsebuje dvoumen zapis programa.";

std::string_view last_part(std::string_view name) {
  const auto pos = name.find_last_of("/\\");
  return pos == std::string_view::npos ? name : name.substr(pos + 1);
}

bool string_is(const nlohmann::json& j, const char* key, std::string_view want) {
  const auto it = j.find(key);
  return it != j.end() && it->is_string() && it->get_ref<const std::string&>() == want;
}

}  // namespace

Status check_manifest_in(zip::Source source, const std::string& version) {
  auto archive = zip::open(std::move(source));
  if (!archive) return std::move(archive).error();
  auto index = zip::find(*archive, manifest_name);
  if (!index) return std::move(index).error();
  const zip::Entry& entry = archive->entries[*index];
  if (zip::is_symlink(entry) || entry.uncompressed_size == 0 || entry.uncompressed_size > k_max_manifest)
    return make_error(k_bad_manifest);
  auto reader = zip::open_entry(*archive, *index);
  if (!reader) return std::move(reader).error();
  std::string text(k_max_manifest + 1, '\0');
  auto got = reader->read_full(text.data(), text.size());
  if (!got) return std::move(got).error();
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
  auto archive = zip::open(std::move(source));
  if (!archive) return std::move(archive).error();
  if (archive->entries.size() > max_package_entries) return make_error("Preveč datotek v podpisanem paketu.");
  if (archive->entries.empty()) return make_error("Paket ne vsebuje programa.");

  std::optional<std::size_t> program;
  for (std::size_t i = 0; i < archive->entries.size(); ++i) {
    if (auto offset = zip::data_offset(*archive, i); !offset) return std::move(offset).error();
    const zip::Entry& e = archive->entries[i];
    if (ascii_lower(last_part(e.name)) != ascii_lower(package_program_name)) continue;
    if (program || zip::is_symlink(e) || !zip::is_enclosed_name(e.name)) return make_error(k_ambiguous);
    program = i;
  }
  if (!program) return make_error("Paket ne vsebuje programa.");

  auto reader = zip::open_entry(*archive, *program);
  if (!reader) return std::move(reader).error();
  const std::uint64_t size = archive->entries[*program].uncompressed_size;
  if (size < 2 || size > k_max_program) return make_error("Velikost programa v podpisanem paketu ni veljavna.");

  std::uint8_t head[2];
  auto got = reader->read_full(head, 2);
  if (!got) return std::move(got).error();
  if (*got < 2) return make_error("Zapis programa v paketu je prekratek.");
  if (head[0] != 'M' || head[1] != 'Z') return make_error("Paket ne vsebuje izvršljive datoteke Windows.");
  if (auto st = sink(head, 2); !st) return st;

  // One byte more than expected, so the reader reaches the end and checks the CRC.
  std::uint64_t allowance = size - 1, copied = 0;
  std::vector<std::uint8_t> buf(8192);
  while (allowance > 0) {
    auto n = reader->read(buf.data(), static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), allowance)));
    if (!n) return std::move(n).error();
    if (*n == 0) break;
    if (auto st = sink(buf.data(), *n); !st) return st;
    copied += *n;
    allowance -= *n;
  }
  if (copied != size - 2) return make_error("Velikost razširjenega programa se ne ujema s paketom.");
  return {};
}

}  // namespace vv::update
