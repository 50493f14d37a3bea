#pragma once

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#include "ConfinedChild.h"
#include "pack/PackError.h"

namespace pack {

// Writes a confined child's answer to its parent: a record is its kind,
// a 4-byte little-endian text length and the text; numbers are 8 bytes,
// little-endian. A parent that has gone ends the child.
class RecordWriter {
 public:
  explicit RecordWriter(int fd) : m_fd(fd) {}

  void Text(char kind, const std::string& text) {
    Bytes(std::string(1, kind));
    std::string length;
    for (int i = 0; i < 4; ++i) length += static_cast<char>((text.size() >> (8 * i)) & 0xFF);
    Bytes(length);
    Bytes(text);
  }

  void Length(std::uint64_t value) {
    std::string bytes;
    for (int i = 0; i < 8; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    Bytes(bytes);
  }

  void Bytes(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t put = write(m_fd, bytes.data(), bytes.size());
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) _exit(1);
      bytes.remove_prefix(static_cast<std::size_t>(put));
    }
  }

 private:
  int m_fd;
};

// Reads a confined child's answer as RecordWriter writes it. An answer
// that ends early or does not hold together raises the Fault the reader
// makes of the reason.
class RecordReader {
 public:
  // malformed: the reason given for an answer that does not hold together.
  RecordReader(ConfinedChild& child, std::string malformed) : m_child(child), m_malformed(std::move(malformed)) {}
  virtual ~RecordReader() = default;
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;

 protected:
  // The next record's kind; false at the answer's end.
  bool NextKind(char& kind) { return m_child.Read(&kind, 1); }

  // A record's text, refused past longest bytes.
  std::string Text(std::uint64_t longest) {
    const std::uint64_t length = Number(4);
    if (length > longest) Malformed();
    std::string text(static_cast<std::size_t>(length), '\0');
    if (!m_child.Read(text.data(), text.size())) Ended();
    return text;
  }

  std::uint64_t Length() { return Number(8); }

  // Memory is reserved for the stated length but filled only as the bytes
  // come: a child that states much and dies early costs little.
  std::string Content(std::uint64_t length) {
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    std::string content;
    content.reserve(static_cast<std::size_t>(length));
    std::string piece;
    while (content.size() < length) {
      piece.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, length - content.size())));
      if (!m_child.Read(piece.data(), piece.size())) Ended();
      content += piece;
    }
    return content;
  }

  [[noreturn]] void Malformed() { throw Fault(m_malformed); }
  [[noreturn]] void Invalid(const std::string& reason) { throw Fault(reason); }
  [[noreturn]] void Ended() { throw Fault(WhyEnded()); }

  // The refusal of the source for reason.
  virtual PackError Fault(const std::string& reason) const = 0;
  // Why the answer ended early, as the child's end says.
  virtual std::string WhyEnded() = 0;

  ConfinedChild& m_child;

 private:
  std::uint64_t Number(int bytes) {
    unsigned char raw[8] = {};
    if (!m_child.Read(reinterpret_cast<char*>(raw), static_cast<std::size_t>(bytes))) Ended();
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | raw[i];
    return value;
  }

  std::string m_malformed;
};

}  // namespace pack
