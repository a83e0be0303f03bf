#pragma once
// The body of a one-file multipart/form-data upload. Pure logic.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vv::shell {

// The file name as it stands in the part header: '"', CR and LF escaped as
// %22, %0D and %0A (the form the browsers send), so a name cannot end the
// header or add one.
std::string multipart_file_name(std::string_view name);

// --boundary, the disposition of the field "file", the octet-stream type, the
// bytes and the closing delimiter, each line ended by CR LF.
std::string multipart_body(std::string_view boundary, std::string_view file_name, std::string_view bytes);

// "multipart/form-data; boundary=" and the boundary.
std::string multipart_content_type(std::string_view boundary);

// The upload's fixed boundary; a file that holds it gets a random one.
inline constexpr const char* fixed_multipart_boundary = "----tnax6h4z2u";

// fixed_multipart_boundary, unless the file's bytes contain it: then 16
// random letters and digits behind "----vv", drawn again while the bytes
// contain them. `random` gives random 64-bit words.
std::string multipart_boundary(std::string_view bytes, const std::function<std::uint64_t()>& random);

}  // namespace vv::shell
