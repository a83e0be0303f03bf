#pragma once
// Signed self-update: staging a verified package and installing it at start.
namespace vv::update {

// True when the updated program was started with "--after-update".
bool install_staged();

}  // namespace vv::update
