#include "platform/system/MappedFile.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace platform::system {

namespace {

// The live mappings, readable from the fault handler without a lock: a slot
// is published by storing its length after its base, and withdrawn by
// clearing the length first.
struct GuardSlot {
  std::atomic<std::uintptr_t> base{0};
  std::atomic<std::size_t> length{0};
};
constexpr int kGuardSlots = 16;
std::array<GuardSlot, kGuardSlots> g_slots;
std::mutex g_slotsLock;  // taken only to claim or free a slot, never in the handler
struct sigaction g_previousBusAction {};

std::size_t PageSize() {
  static const auto size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return size;
}

// Hands a fault that is not ours to the handler that was there before; the
// default action is taken by returning with it restored, which faults again.
void PassOn(int signal, siginfo_t* info, void* context) {
  const struct sigaction& previous = g_previousBusAction;
  if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
    previous.sa_sigaction(signal, info, context);
  } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN && previous.sa_handler != nullptr) {
    previous.sa_handler(signal);
  } else {
    ::signal(SIGBUS, SIG_DFL);
  }
}

void OnBusFault(int signal, siginfo_t* info, void* context) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (GuardSlot& slot : g_slots) {
    const std::size_t length = slot.length.load(std::memory_order_acquire);
    const std::uintptr_t base = slot.base.load(std::memory_order_relaxed);
    if (length == 0 || address < base || address - base >= length) continue;
    // The file ends before this page, so it ends before every later page
    // of the mapping as well: all of them become zero pages at once.
    const std::uintptr_t from = address & ~(PageSize() - 1);
    const std::uintptr_t to = (base + length + PageSize() - 1) & ~(PageSize() - 1);
    if (::mmap(reinterpret_cast<void*>(from), to - from, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
        MAP_FAILED) {
      return;
    }
    break;
  }
  PassOn(signal, info, context);
}

void InstallFaultHandler() {
  struct sigaction action {};
  action.sa_sigaction = OnBusFault;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGBUS, &action, &g_previousBusAction);
}

int ClaimSlot(const char* base, std::size_t length) {
  static std::once_flag installed;
  std::call_once(installed, InstallFaultHandler);
  std::lock_guard<std::mutex> lock(g_slotsLock);
  for (int i = 0; i < kGuardSlots; ++i) {
    GuardSlot& slot = g_slots[static_cast<std::size_t>(i)];
    if (slot.length.load(std::memory_order_relaxed) != 0) continue;
    slot.base.store(reinterpret_cast<std::uintptr_t>(base), std::memory_order_relaxed);
    slot.length.store(length, std::memory_order_release);
    return i;
  }
  return -1;
}

void FreeSlot(int index) {
  std::lock_guard<std::mutex> lock(g_slotsLock);
  g_slots[static_cast<std::size_t>(index)].length.store(0, std::memory_order_release);
}

}  // namespace

std::unique_ptr<TMappedFile> TMappedFile::Map(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) return nullptr;
  const auto length = static_cast<std::size_t>(info.st_size);
  void* base = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
  if (base == MAP_FAILED) return nullptr;
  const char* bytes = static_cast<const char*>(base);
  const int slot = ClaimSlot(bytes, length);
  // An unguarded mapping could end the process; the caller reads instead.
  if (slot < 0) {
    ::munmap(base, length);
    return nullptr;
  }
  return std::unique_ptr<TMappedFile>(new TMappedFile(bytes, length, slot));
}

void TMappedFile::ReleaseResidentPages(std::size_t offset, std::size_t length) const {
  if (offset >= m_length) return;
  length = std::min(length, m_length - offset);
  const auto base = reinterpret_cast<std::uintptr_t>(m_base);
  const std::uintptr_t from = (base + offset) & ~(PageSize() - 1);
  const std::uintptr_t to = (base + offset + length + PageSize() - 1) & ~(PageSize() - 1);
  // A refusal only leaves the pages resident.
  ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

TMappedFile::~TMappedFile() {
  FreeSlot(m_slot);
  ::munmap(const_cast<char*>(m_base), m_length);
}

}  // namespace platform::system
