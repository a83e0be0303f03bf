// The package checks on an open file; kept apart from the archive rules, which
// build without the system's file calls.
#include "update/package_archive.h"

namespace vv::update {

zip::Source file_source(files::File& file) {
  zip::Source s;
  auto size = file.size();
  s.size = size ? *size : 0;
  s.read_at = [&file](std::uint64_t offset, void* buf, std::size_t n) { return file.read_at(offset, buf, n); };
  return s;
}

Status check_manifest(files::File& file, const std::string& version) {
  if (auto size = file.size(); !size) return std::move(size).error();
  return check_manifest_in(file_source(file), version);
}

Status extract_program(files::File& file, const ByteSink& sink) {
  if (auto size = file.size(); !size) return std::move(size).error();
  return extract_program_from(file_source(file), sink);
}

}  // namespace vv::update
