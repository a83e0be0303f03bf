#pragma once
// What the console demands of an update package: the manifest and the one
// program entry.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "base/file.h"
#include "base/result.h"
#include "update/zip_reader.h"

namespace vv::update {

inline constexpr const char* manifest_name = "ruvediradoruz-package.json";
inline constexpr const char* package_format = "ruvediradoruz-console-vomb-v1";
inline constexpr const char* package_program_name = "VelostranVuvi.Admin.exe";
inline constexpr std::size_t max_package_entries = 4096;

// Accepts the program's bytes; the staging passes one that discards them.
using ByteSink = std::function<Status(const std::uint8_t* data, std::size_t n)>;

zip::Source file_source(files::File& file);

// On the package file (position irrelevant; the caller moves it back).
Status check_manifest(files::File& file, const std::string& version);
Status extract_program(files::File& file, const ByteSink& sink);

// The same over any source; the tests feed archives from memory.
Status check_manifest_in(zip::Source source, const std::string& version);
Status extract_program_from(zip::Source source, const ByteSink& sink);

}  // namespace vv::update
