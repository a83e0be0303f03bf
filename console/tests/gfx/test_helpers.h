#pragma once
// Helpers of the drawing tests: COM on the test thread, a scratch folder, the
// log in that folder, picture fixtures made with WIC, and hidden windows.
#include <windows.h>

#include <wincodec.h>
#include <wrl/client.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vv::test {

// CoInitializeEx once per thread (single-threaded apartment, as the console).
void init_com();
// A fresh folder under the temporary folder.
std::wstring scratch_dir(const std::wstring& name);
// Points the data folder at a scratch folder and opens the log there (once per
// process); returns the log's text so far.
void open_test_log();
std::string read_log();

// Encodes BGRA pixels into a container (GUID_ContainerFormatPng, ...Jpeg, ...Bmp)
// with the given pixel format.
std::string encode_fixture(const GUID& container, const WICPixelFormatGUID& format, std::uint32_t width,
                           std::uint32_t height, const std::vector<std::uint8_t>& bgra);
// A solid picture of one BGRA colour.
std::vector<std::uint8_t> solid(std::uint32_t width, std::uint32_t height, std::uint32_t argb);

// The CRC-32 of PNG chunks.
std::uint32_t png_crc(const std::uint8_t* data, std::size_t size);

void set_env(const wchar_t* name, const wchar_t* value);  // null value: remove

}  // namespace vv::test
