#pragma once
// Overwriting a secret (password, token, request body) once it is no longer
// needed, in a way the compiler may not leave out.
#include <cstddef>
#include <string>

namespace vv {

void wipe(void* data, std::size_t size);
// Overwrites every byte of the text, then empties it.
void wipe(std::string& secret);

}  // namespace vv
