#include "platform/system/ModuleImage.h"

#include <link.h>

#include "platform/system/Exception.h"

namespace platform::system {

namespace {

struct Query {
  std::uint64_t offset = 0;  // from the ELF header, counted from 0
  bool found = false;
  std::uint8_t value = 0;
};

int ReadFromMainProgram(dl_phdr_info* info, std::size_t, void* data) {
  auto* query = static_cast<Query*>(data);
  // The first object reported is the main program; the ELF header lies at
  // the start of the load segment that maps file offset 0.
  const ElfW(Addr)* headerVaddr = nullptr;
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
    const auto& segment = info->dlpi_phdr[i];
    if (segment.p_type == PT_LOAD && segment.p_offset == 0) {
      headerVaddr = &segment.p_vaddr;
      break;
    }
  }
  if (headerVaddr == nullptr) return 1;
  const ElfW(Addr) wanted = *headerVaddr + query->offset;
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
    const auto& segment = info->dlpi_phdr[i];
    if (segment.p_type == PT_LOAD && wanted >= segment.p_vaddr && wanted < segment.p_vaddr + segment.p_memsz) {
      query->value = *reinterpret_cast<const std::uint8_t*>(info->dlpi_addr + wanted);
      query->found = true;
      break;
    }
  }
  return 1;
}

}  // namespace

std::uint8_t LoadedImageByte(std::int64_t n) {
  if (n < 1) return static_cast<std::uint8_t>(n & 0xFF);
  Query query;
  query.offset = static_cast<std::uint64_t>(n - 1);
  ::dl_iterate_phdr(ReadFromMainProgram, &query);
  if (!query.found) throw Exception("Module image offset out of range");
  return query.value;
}

}  // namespace platform::system
