// The package checks on an open file; kept apart from the archive rules, which
// build without the system's file calls.
#include "update/package_archive.h"

#include "base/try.h"

namespace vv::update {

zip::Source file_source(files::File& file) {
  zip::Source s;
  auto size = file.size();
  s.size = size ? *size : 0;
  s.read_at = [&file](std::uint64_t offset, void* buf, std::size_t n) { return file.read_at(offset, buf, n); };
  return s;
}

Status check_manifest(files::File& file, const std::string& version) {
  VV_TRY(file.size());
  return check_manifest_in(file_source(file), version);
}

Status extract_program(files::File& file, const ByteSink& sink) {
  VV_TRY(file.size());
  return extract_program_from(file_source(file), sink);
}

}  // namespace vv::update
