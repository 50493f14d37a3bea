#include "platform/system/ModuleImage.h"

#include <windows.h>

#include "platform/system/Exception.h"

namespace platform::system {

namespace {

// The size of the program's image as the loader mapped it, from the PE
// headers at the start of the mapping.
std::uint64_t ImageSize(const std::uint8_t* base) {
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  return headers->OptionalHeader.SizeOfImage;
}

bool Readable(const std::uint8_t* at) {
  MEMORY_BASIC_INFORMATION info{};
  if (::VirtualQuery(at, &info, sizeof info) == 0) return false;
  const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                         PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
  return info.State == MEM_COMMIT && (info.Protect & readable) != 0 && (info.Protect & PAGE_GUARD) == 0;
}

}  // namespace

std::uint8_t LoadedImageByte(std::int64_t n) {
  if (n < 1) return static_cast<std::uint8_t>(n & 0xFF);
  // The module handle is the address the image is mapped at; it starts
  // with the MZ header.
  const auto* base = reinterpret_cast<const std::uint8_t*>(::GetModuleHandleW(nullptr));
  const auto offset = static_cast<std::uint64_t>(n - 1);
  if (offset >= ImageSize(base) || !Readable(base + offset))
    throw Exception("Module image offset out of range");
  return base[offset];
}

}  // namespace platform::system
