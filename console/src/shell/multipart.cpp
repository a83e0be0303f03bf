#include "shell/multipart.h"

namespace vv::shell {

std::string multipart_file_name(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    if (c == '"') out += "%22";
    else if (c == '\r') out += "%0D";
    else if (c == '\n') out += "%0A";
    else out.push_back(c);
  }
  return out;
}

std::string multipart_body(std::string_view boundary, std::string_view file_name, std::string_view bytes) {
  std::string body;
  body.reserve(bytes.size() + boundary.size() * 2 + file_name.size() + 160);
  body += "--";
  body += boundary;
  body += "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"";
  body += multipart_file_name(file_name);
  body += "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
  body += bytes;
  body += "\r\n--";
  body += boundary;
  body += "--\r\n";
  return body;
}

std::string multipart_content_type(std::string_view boundary) {
  return "multipart/form-data; boundary=" + std::string(boundary);
}

std::string multipart_boundary(std::string_view bytes, const std::function<std::uint64_t()>& random) {
  // The delimiter in the body is CR LF "--" boundary; the boundary alone is the stricter test.
  if (bytes.find(fixed_multipart_boundary) == std::string_view::npos) return fixed_multipart_boundary;
  static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (std::uint64_t attempt = 0;; ++attempt) {
    std::string boundary = "----vv";
    for (int word = 0; word < 2; ++word) {
      // The attempt is mixed in so that even a poor source moves on after a collision.
      std::uint64_t r = random() ^ (attempt * 0x9e3779b97f4a7c15ull);
      for (int i = 0; i < 8; ++i, r /= 36) boundary.push_back(alphabet[r % 36]);
    }
    if (bytes.find(boundary) == std::string_view::npos) return boundary;
  }
}

}  // namespace vv::shell
