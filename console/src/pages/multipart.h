#pragma once
// The body of a one-file multipart/form-data upload, with text fields before
// the file where the form has them. Pure logic.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace vv::pages {

// The file name as it stands in the part header: '"', CR and LF escaped as
// %22, %0D and %0A (the form the browsers send), so a name cannot end the
// header or add one.
std::string multipart_file_name(std::string_view name);

// --boundary, the disposition of the field "file", the octet-stream type, the
// bytes and the closing delimiter, each line ended by CR LF.
std::string multipart_body(std::string_view boundary, std::string_view file_name, std::string_view bytes);

// A text field of the form: its part comes before the file's.
struct FormText {
  std::string_view name;
  std::string_view value;
};
// Each text field as --boundary, its disposition, an empty line and its value,
// then the file's part as multipart_body writes it.
std::string multipart_body(std::string_view boundary, std::span<const FormText> texts, std::string_view file_name,
                           std::string_view bytes);

// "multipart/form-data; boundary=" and the boundary.
std::string multipart_content_type(std::string_view boundary);

// The uploads' fixed boundaries (a backup; a signed package); content that
// holds one gets a random one.
inline constexpr const char* fixed_multipart_boundary = "----tnax6h4z2u";
inline constexpr const char* package_multipart_boundary = "----kxqz9c4b2";

// `fixed`, unless one of the contents contains it: then 16 random letters and
// digits behind "----vv", drawn again while any content contains them.
// `random` gives random 64-bit words.
std::string multipart_boundary(std::span<const std::string_view> contents, std::string_view fixed,
                               const std::function<std::uint64_t()>& random);
// The same for one file's bytes and fixed_multipart_boundary.
std::string multipart_boundary(std::string_view bytes, const std::function<std::uint64_t()>& random);

}  // namespace vv::pages
