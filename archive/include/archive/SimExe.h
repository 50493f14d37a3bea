#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/system/Exception.h"
#include "platform/system/MemoryStream.h"

// The reader's own program file and the book archive appended to it.
namespace SimExe {

// Raised when an entry's data do not inflate; the message is zlib's own text
// for the result code ("buffer error", "data error", "stream error", ...).
class EZDecompressionError : public platform::system::Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "EZDecompressionError"; }
};

// Makes the running program's whole file the self image, replacing what it
// held. The file is mapped read-only, so its pages are read as they are used
// and take no anonymous memory; a file that cannot be mapped is read.
// Raises EFOpenError ("Cannot open file %s").
void LoadSelfImage();

// The same with the given file. The book tools and the tests read a book
// this way; the reader itself only ever reads its own file.
void LoadSelfImageFrom(const std::string& path);

// Replaces the self image with the given bytes (tests).
void SetSelfImage(std::string bytes);

// The self image as it stands; empty until loaded. Valid until the image is
// loaded, replaced or released again.
std::string_view SelfImage();

// Empties the self image (the module's finalisation).
void ReleaseSelfImage();

// Lets the system take back the resident pages of a mapped self image after
// a walk through all of it; they are read from the file again as entries are
// read. The index scan and the walk of the names do it themselves.
void ReleaseSelfImagePages();

// The decompressed content of the entry with that name (a to z compared
// without regard to case), or empty when there is none.
// Raises EZDecompressionError when the entry's data do not inflate.
std::string GetEntry(std::string_view name);

// GetEntry, handing the content to use instead of returning it, lent from
// the decoder's memory where it can be (see InflateInto); an entry that is
// not there is handed over empty.
void UseEntry(std::string_view name, const std::function<void(std::string_view)>& use);

// Builds what GetEntry needs for the current self image now, so that
// GetEntry may then be called from several threads at once (until the image
// is loaded, replaced or released again).
void PrepareConcurrentLookups();

// Calls visit(name) for every entry marker after the first, in file order.
// step, when given, runs before the first byte is examined, then after every
// block of kScanBlockBytes and before each visit; the walk ends at once when
// it answers false. A caller that must stay responsive checks its clock there.
void ScanEntryNames(const std::function<void(const std::string&)>& visit,
                    const std::function<bool()>& step = {});

// The same walk over any image: the book tools check books with it.
void ScanEntryNamesIn(std::string_view image, const std::function<void(const std::string&)>& visit,
                      const std::function<bool()>& step = {});

// Bytes the walk examines between two calls of its step: a few tens of
// microseconds of scanning.
inline constexpr std::size_t kScanBlockBytes = std::size_t{256} << 10;

// Positions the stream at 0, writes the bytes and positions it at 0 again.
void StringToStream(const std::string& bytes, platform::system::TMemoryStream& stream);

// True when the name's extension is exactly ".MOXE": an internal entry.
bool IsInternalEntryName(std::string_view name);

}  // namespace SimExe
