#pragma once
// Decimal texts of floats for log lines that tests read back: the shortest
// digits that read back to the same value, never an exponent, so a position
// of 261.25 is written whole instead of rounded to a fixed number of places.
#include <string>

namespace vv {

// Whole values without a fraction: "640", "261.25".
std::string float_text(float v);
// Whole values with ".0": "640.0", "261.25".
std::string float_point_text(float v);

}  // namespace vv
