#include "archive/Inflate.h"

// Inflate where the build has no fast decoder: zlib alone, whose answers the
// fast way reproduces for every stream a compressor writes.
namespace SimExe {

std::string Inflate(std::string_view data) { return ZlibInflate(data); }

void InflateInto(std::string_view data, const std::function<void(std::string_view)>& use) { use(ZlibInflate(data)); }

}  // namespace SimExe
