#pragma once

#include <functional>
#include <string>
#include <string_view>

// Inflating one entry's data: a complete zlib stream.
namespace SimExe {

// The decompressed bytes of one zlib stream; bytes after the stream's end are
// ignored. Raises EZDecompressionError with zlib's own text for the result
// code when the data do not inflate, and returns nothing of the partial
// output. An entry whose content would pass 1 GiB is refused as zlib refuses
// what it has no memory for ("insufficient memory"); a large entry is
// inflated into one buffer of its final size, never into two copies.
//
// The result and every error are zlib's for every stream a compressor writes.
// Where the build has the fast decoder (libdeflate), three kinds of hand-made
// damage differ: the fast decoder accepts, where zlib alone answers "data
// error",
// - a dynamic block header that declares more codes than deflate allows
//   (over 286 literal/length or 30 distance codes) but otherwise decodes;
// - the length symbols 286 and 287 in a block with the fixed codes;
// - a code-length repeat that runs past the number of lengths declared.
// A build without it answers as zlib alone, always.
std::string Inflate(std::string_view data);

// Inflate, handing the bytes to use instead of returning them: where the
// fast decoder holds them in its own scratch memory they are lent from
// there for the call, never copied. use must not inflate on this thread
// meanwhile. It is not called when the data do not inflate.
void InflateInto(std::string_view data, const std::function<void(std::string_view)>& use);

// The same with zlib alone, growing the output as it goes (up to 64 MiB; a
// larger entry is counted first, then inflated into a buffer of its final
// size). Inflate falls back on it to obtain zlib's own answer whenever the
// fast decoder gives up.
std::string ZlibInflate(std::string_view data);

}  // namespace SimExe
