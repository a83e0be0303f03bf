#pragma once
// A signed package on disk: package.zip in an update folder with its record.
#include <string>

#include "base/files.h"
#include "support/package_signing.h"
#include "support/zip_builder.h"

namespace vv::update {

struct PackageOnDisk {
  std::string bytes;
  nlohmann::json record;
};

inline PackageOnDisk write_package(const std::wstring& dir, const std::string& program, const std::string& version) {
  files::create_dirs(dir);
  PackageOnDisk p;
  p.bytes = testing_support::build_zip({{"ruvediradoruz-package.json", testing_support::manifest_json(version)},
                                        {"VelostranVuvi.Admin.exe", program, true}});
  p.record = testing_support::package_record(p.bytes, version);
  (void)files::write_all(files::join(dir, L"package.zip"), p.bytes);
  return p;
}

}  // namespace vv::update
