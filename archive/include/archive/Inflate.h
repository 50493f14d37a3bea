#pragma once

#include <string>
#include <string_view>

// Inflating one entry's data: a complete zlib stream.
namespace SimExe {

// The decompressed bytes of one zlib stream; bytes after the stream's end are
// ignored. Raises EZDecompressionError with zlib's own text for the result
// code when the data do not inflate, and returns nothing of the partial
// output. The result and every error are zlib's for every stream a
// compressor writes; one kind of hand-made damage differs: a block header
// that declares more code lengths than deflate allows (over 286 literal or
// 30 distance codes) but otherwise decodes is accepted by the fast decoder,
// where zlib alone answers "data error".
std::string Inflate(std::string_view data);

// The same with zlib alone, growing the output as it goes. Inflate falls back
// on it to obtain zlib's own answer whenever the fast decoder gives up.
std::string ZlibInflate(std::string_view data);

}  // namespace SimExe
