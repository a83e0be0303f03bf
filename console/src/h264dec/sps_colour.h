#pragma once
// The colour description the decoder is told for every stream.
//
// Wine's decoder hands out its pictures as BT.601 with centred chroma and,
// for a stream that says (or defaults to) anything else, converts each
// picture into that on a single thread: most of its time at 1080p, and a
// colour shift under the BT.709 matrix the picture is drawn with. Telling it
// the samples already are BT.601 with centred chroma leaves them as they were
// encoded, which is what the drawing expects. Decoders that keep the samples
// as they are (the system's own on Windows) see no difference.
//
// Pure: no system headers, so the tests and the fuzz target share it.
#include <optional>
#include <string>
#include <string_view>

namespace vv::h264dec {

// The access unit (Annex B) with every sequence parameter set before its
// first slice rewritten to colour primaries, transfer and matrix 6 (SMPTE
// 170M) and chroma sample location 1 (centre), full-range flag and all other
// fields kept. Nothing when no set needed it or none could be read; a set
// that cannot be read is left as it is.
std::optional<std::string> with_plain_colour(std::string_view unit);

}  // namespace vv::h264dec
