#pragma once

#include <cstddef>
#include <string>

#include "archive/ArchiveWriter.h"

namespace archivetest {

// Content held by the caller, handed to the writer in slices of one size.
class SliceReader : public archive::ContentReader {
 public:
  SliceReader(const std::string& content, std::size_t slice) : m_content(content), m_slice(slice) {}
  bool Read(std::string& slice) override {
    slice = m_content.substr(m_at, m_slice);
    m_at += slice.size();
    return !slice.empty();
  }

 private:
  const std::string& m_content;
  std::size_t m_slice;
  std::size_t m_at = 0;
};

}  // namespace archivetest
