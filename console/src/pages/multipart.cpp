/*
 * Builds the body, content type and boundary of a form upload. The boundary has to be chosen
 * first, from all contents that go in unescaped, and the same one passed to both multipart_body
 * and multipart_content_type. Names are escaped on the way into the part headers, while field
 * values and file bytes are copied as they are.
 */
#include "pages/multipart.h"

namespace vv::pages {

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
  return multipart_body(boundary, {}, file_name, bytes);
}

std::string multipart_body(std::string_view boundary, std::span<const FormText> texts, std::string_view file_name,
                           std::string_view bytes) {
  std::string body;
  // Only a reservation: the file part's fixed text is 112 characters, and escaped names may still
  // make the string grow.
  std::size_t size = bytes.size() + boundary.size() * 2 + file_name.size() + 160;
  for (const FormText& t : texts) size += boundary.size() + t.name.size() + t.value.size() + 48;
  body.reserve(size);
  for (const FormText& t : texts) {
    body += "--";
    body += boundary;
    body += "\r\nContent-Disposition: form-data; name=\"";
    body += multipart_file_name(t.name);
    body += "\"\r\n\r\n";
    // The value is not escaped, so it belongs among the contents that multipart_boundary searches.
    body += t.value;
    body += "\r\n";
  }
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
  const std::string_view contents[] = {bytes};
  return multipart_boundary(contents, fixed_multipart_boundary, random);
}

std::string multipart_boundary(std::span<const std::string_view> contents, std::string_view fixed,
                               const std::function<std::uint64_t()>& random) {
  // The delimiter in the body is CR LF "--" boundary; the boundary alone is the stricter test.
  const auto free_of = [&](std::string_view boundary) {
    for (const std::string_view c : contents)
      if (c.find(boundary) != std::string_view::npos) return false;
    return true;
  };
  if (free_of(fixed)) return std::string(fixed);
  static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  // Attempt 0 mixes in nothing, and the loop has no upper bound: it ends at the first boundary
  // found in no content.
  for (std::uint64_t attempt = 0;; ++attempt) {
    std::string boundary = "----vv";
    for (int word = 0; word < 2; ++word) {
      // The attempt is mixed in so that even a poor source moves on after a collision.
      std::uint64_t r = random() ^ (attempt * 0x9e3779b97f4a7c15ull);
      // Eight base-36 digits, lowest first: r = 37 gives "bbaaaaaa".
      for (int i = 0; i < 8; ++i, r /= 36) boundary.push_back(alphabet[r % 36]);
    }
    if (free_of(boundary)) return boundary;
  }
}

}  // namespace vv::pages
