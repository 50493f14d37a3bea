#include "platform/system/FileImage.h"

#include <algorithm>

#include "FileHandle.h"
#include "ReadImage.h"
#include "platform/system/Exception.h"

namespace platform::system {
namespace {

// A read-only view of the file. Windows refuses to cut a file short while a
// view of it is mapped, so no read can run past a shrunken end.
class MappedImage : public TFileImage {
 public:
  MappedImage(const void* view, std::size_t length) : m_view(view), m_length(length) {}
  ~MappedImage() override { ::UnmapViewOfFile(m_view); }
  std::string_view Bytes() const override { return {static_cast<const char*>(m_view), m_length}; }
  // Unlocking pages that are not locked takes them out of the working set;
  // the view itself stays as it is.
  void ReleaseResidentPages(std::size_t offset, std::size_t length) const override {
    if (offset >= m_length) return;
    ::VirtualUnlock(const_cast<char*>(static_cast<const char*>(m_view)) + offset, std::min(length, m_length - offset));
  }

 private:
  const void* m_view;
  std::size_t m_length;
};

// The view of the whole file, or null when it cannot be mapped (an empty
// file cannot). The view stays valid after both handles are closed.
std::unique_ptr<TFileImage> Map(HANDLE file, std::size_t length) {
  if (length == 0) return nullptr;
  win32::FileHandle mapping(::CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr));
  if (!mapping.Valid()) return nullptr;
  const void* view = ::MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, length);
  if (view == nullptr) return nullptr;
  return std::make_unique<MappedImage>(view, length);
}

}  // namespace

std::unique_ptr<TFileImage> TFileImage::Load(const std::string& path) {
  win32::FileHandle file(win32::OpenForReading(path));
  if (!file.Valid()) throw EFOpenError(path);
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0) throw EFOpenError(path);
  const auto capacity = static_cast<std::size_t>(size.QuadPart);
  if (std::unique_ptr<TFileImage> mapped = Map(file.Get(), capacity)) return mapped;

  return detail::ReadToEnd(capacity, [&file](char* buffer, std::size_t count) {
    return win32::ReadFully(file.Get(), buffer, count);
  });
}

}  // namespace platform::system
