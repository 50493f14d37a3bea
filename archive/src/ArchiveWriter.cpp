#include "archive/ArchiveWriter.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
#include <string_view>

#include "archive/EntryIndex.h"
#include "archive/EntryMarkers.h"
#include "archive/Inflate.h"
#include "archive/SimExe.h"
#include "platform/system/Text.h"

namespace archive {
namespace {

const std::string kOpening(SimExe::kEntryOpening, SimExe::kMarkerTextLength);
const std::string kClosing(SimExe::kEntryClosing, SimExe::kMarkerTextLength);

bool Contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// One way of compressing an entry. When a marker text in the content
// survives as raw bytes (stored blocks), a flush in the middle of each
// occurrence puts block framing between its halves.
struct Setting {
  int level;
  int strategy;
  bool splitAtMarkers;
};

constexpr Setting kSettings[] = {
    {6, Z_DEFAULT_STRATEGY, false}, {9, Z_DEFAULT_STRATEGY, false}, {1, Z_DEFAULT_STRATEGY, false},
    {6, Z_FILTERED, false},         {6, Z_HUFFMAN_ONLY, false},     {6, Z_RLE, false},
    {6, Z_FIXED, false},            {4, Z_DEFAULT_STRATEGY, false}, {8, Z_DEFAULT_STRATEGY, false},
    {6, Z_DEFAULT_STRATEGY, true},  {0, Z_DEFAULT_STRATEGY, true},  {9, Z_FIXED, true},
};
constexpr std::size_t kSettingCount = sizeof kSettings / sizeof kSettings[0];

class Deflater {
 public:
  Deflater(int level, int strategy) {
    if (deflateInit2(&m_stream, level, Z_DEFLATED, 15, 8, strategy) != Z_OK) {
      throw EArchiveWriteError("Cannot start compression at level " + std::to_string(level));
    }
  }
  ~Deflater() { deflateEnd(&m_stream); }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  void Feed(std::string_view bytes, int flush) {
    m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    m_stream.avail_in = static_cast<uInt>(bytes.size());
    for (;;) {
      const std::size_t before = m_output.size();
      const std::size_t room = deflateBound(&m_stream, m_stream.avail_in) + 64;
      m_output.resize(before + room);
      m_stream.next_out = reinterpret_cast<Bytef*>(m_output.data() + before);
      m_stream.avail_out = static_cast<uInt>(room);
      const int result = deflate(&m_stream, flush);
      m_output.resize(before + room - m_stream.avail_out);
      if (result == Z_STREAM_ERROR) throw EArchiveWriteError("Compression failed");
      if (flush == Z_FINISH ? result == Z_STREAM_END : (m_stream.avail_in == 0 && m_stream.avail_out != 0)) break;
    }
  }
  std::string Take() { return std::move(m_output); }

 private:
  z_stream m_stream{};
  std::string m_output;
};

std::string CompressWith(const std::string& content, const Setting& setting) {
  Deflater deflater(setting.level, setting.strategy);
  std::size_t from = 0;
  if (setting.splitAtMarkers) {
    for (std::size_t at = 0; at + SimExe::kMarkerTextLength <= content.size(); ++at) {
      const std::string_view here(content.data() + at, SimExe::kMarkerTextLength);
      if (here != kOpening && here != kClosing) continue;
      deflater.Feed(std::string_view(content).substr(from, at + 2 - from), Z_SYNC_FLUSH);
      from = at + 2;
    }
  }
  deflater.Feed(std::string_view(content).substr(from), Z_FINISH);
  return deflater.Take();
}

// An entry as laid out in a finished book.
struct Placed {
  std::size_t opening = 0;
  std::size_t dataStart = 0;
  std::size_t dataEnd = 0;
  std::size_t end = 0;  // one past its end marker
};

// What the reader would get wrong for one entry, and whose data cause it
// (nothing when no compression setting can change it).
struct Fault {
  std::size_t entry;
  std::optional<std::size_t> culprit;
  std::string problem;
};

std::optional<std::size_t> EntryHoldingData(const std::vector<Placed>& placed, std::size_t position) {
  for (std::size_t i = 0; i < placed.size(); ++i) {
    if (position >= placed[i].dataStart && position < placed[i].dataEnd) return i;
  }
  return std::nullopt;
}

// The reader's entry scan takes every opening text after its own copy for
// an entry marker. Compressed data are checked for it already; a name can
// still make one, alone or together with the marker text around it
// ("X#1!#Y", a name ending in "#1!" before the next entry, one beginning
// with "1!#" after "!2!#"), and no compression setting mends that.
void RefuseStrayOpenings(std::string_view book, const std::vector<Placed>& placed,
                         const std::vector<std::string>& names) {
  if (placed.empty()) return;
  std::size_t next = 0;
  bool first = true;
  for (std::size_t at = book.find(kOpening); at != std::string_view::npos; at = book.find(kOpening, at + 1)) {
    while (next < placed.size() && placed[next].end <= at) ++next;
    const bool entryOpening = next < placed.size() && placed[next].opening == at;
    // The scan passes over the first occurrence: the program's own copy of
    // the text, wherever it ends.
    const bool programCopy = first && !entryOpening;
    first = false;
    if (entryOpening || programCopy) continue;
    const std::size_t holder = std::min(next, placed.size() - 1);
    throw EArchiveWriteError("Entry " + Quoted(names[holder]) +
                             ": its name makes the reader see an entry marker that is not one");
  }
}

}  // namespace

std::string StoredName(const std::string& name) {
  return platform::system::UpperCaseAscii(name);
}

std::string Compress(const std::string& content, int level, int strategy) {
  return CompressWith(content, Setting{level, strategy, false});
}

std::string RawEntry(const std::string& name, const std::string& data) {
  std::string entry = kOpening;
  entry += name;
  entry += static_cast<char>(SimExe::kNameTerminator);
  entry += data;
  entry += kClosing;
  entry += name;
  return entry;
}

ArchiveWriter::ArchiveWriter(std::string programBytes) : m_program(std::move(programBytes)) {}

void ArchiveWriter::Add(const std::string& name, std::string content) {
  if (name.empty()) throw EArchiveWriteError("An entry name cannot be empty");
  if (Contains(name, std::string(1, static_cast<char>(SimExe::kNameTerminator)))) {
    throw EArchiveWriteError("Entry name " + Quoted(name) + " holds the byte 0xB6");
  }
  if (static_cast<unsigned char>(name.front()) <= 0x20 || static_cast<unsigned char>(name.back()) <= 0x20) {
    throw EArchiveWriteError("Entry name " + Quoted(name) + " begins or ends with a blank or control byte");
  }
  const std::string stored = StoredName(name);
  for (const Entry& entry : m_entries) {
    if (entry.name == stored) throw EArchiveWriteError("Entry " + Quoted(stored) + " is added twice");
  }
  m_entries.push_back(Entry{stored, std::move(content)});
}

std::string ArchiveWriter::Finish() const {
  std::vector<std::size_t> setting(m_entries.size(), 0);
  std::vector<std::string> data(m_entries.size());
  for (std::size_t i = 0; i < m_entries.size(); ++i) data[i] = CompressWith(m_entries[i].content, kSettings[0]);

  for (;;) {
    std::string book = m_program;
    std::vector<Placed> placed(m_entries.size());
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
      Placed& p = placed[i];
      p.opening = book.size();
      p.dataStart = p.opening + SimExe::kMarkerTextLength + m_entries[i].name.size() + 1;
      p.dataEnd = p.dataStart + data[i].size();
      p.end = p.dataEnd + SimExe::kMarkerTextLength + m_entries[i].name.size();
      book += RawEntry(m_entries[i].name, data[i]);
    }

    // Look the entries up exactly as the reader will.
    std::vector<Fault> faults;
    const SimExe::EntryIndex index(book);
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
      const std::string& name = m_entries[i].name;
      if (Contains(data[i], kOpening)) {
        faults.push_back({i, i, "its compressed data contain the opening text"});
        continue;
      }
      const std::optional<SimExe::EntryLocation> found = index.Locate(name);
      if (!found || found->dataStart != placed[i].dataStart) {
        const std::size_t at = found ? found->dataStart : 0;
        faults.push_back({i, EntryHoldingData(placed, at), "an earlier entry marker for the name is found first"});
      } else if (found->dataEnd != placed[i].dataEnd) {
        // The first end pattern lies elsewhere; dataEnd equals dataStart
        // when it lies in front of the data.
        const std::size_t closing = static_cast<std::size_t>(
            std::string_view(book).find(kClosing + name));
        faults.push_back({i, EntryHoldingData(placed, closing),
                          "the first end marker for the name is not its own"});
      }
    }
    if (faults.empty()) {
      std::vector<std::string> names;
      for (const Entry& entry : m_entries) names.push_back(entry.name);
      RefuseStrayOpenings(book, placed, names);
      return book;
    }

    std::set<std::size_t> recompressed;
    for (const Fault& fault : faults) {
      const std::string& name = m_entries[fault.entry].name;
      if (!fault.culprit) {
        throw EArchiveWriteError("Entry " + Quoted(name) + " cannot be read back: " + fault.problem +
                                 " outside any entry's compressed data");
      }
      const std::size_t c = *fault.culprit;
      if (!recompressed.insert(c).second) continue;
      if (++setting[c] == kSettingCount) {
        throw EArchiveWriteError("Entry " + Quoted(name) + " cannot be read back: " + fault.problem +
                                 ", and no compression of entry " + Quoted(m_entries[c].name) + " avoids it");
      }
      data[c] = CompressWith(m_entries[c].content, kSettings[setting[c]]);
    }
  }
}

std::vector<std::string> CheckBook(const std::string& book) {
  std::vector<std::string> problems;
  std::vector<std::string> names;
  SimExe::ScanEntryNamesIn(book, [&](const std::string& name) { names.push_back(name); });

  const SimExe::EntryIndex index(book);
  std::set<std::string> seen;
  std::size_t expectedOpening = std::string::npos;
  for (std::size_t k = 0; k < names.size(); ++k) {
    const std::string& name = names[k];
    auto report = [&](const std::string& problem) { problems.push_back("Entry " + Quoted(name) + ": " + problem); };
    if (!seen.insert(name).second) {
      report("stored more than once; readers only get the first");
      continue;
    }
    if (StoredName(name) != name) {
      report("stored with lower-case letters, so no lookup ever finds it");
      continue;
    }
    const std::optional<SimExe::EntryLocation> found = index.Locate(name);
    if (!found) {
      report("its entry marker cannot be found under the name the archive lists");
      continue;
    }
    const std::size_t opening = found->dataStart - name.size() - 1 - SimExe::kMarkerTextLength;
    if (expectedOpening != std::string::npos && opening != expectedOpening) {
      report("does not start where the entry before it ends");
    }
    if (found->dataEnd == found->dataStart) {
      report("no data before its end marker (buffer error)");
      expectedOpening = std::string::npos;
      continue;
    }
    const std::string_view data = std::string_view(book).substr(found->dataStart, found->dataEnd - found->dataStart);
    if (Contains(data, kOpening)) report("its compressed data contain the opening text");
    try {
      SimExe::Inflate(data);
    } catch (const SimExe::EZDecompressionError& error) {
      report(std::string("its data do not inflate (") + error.what() + ")");
    }
    expectedOpening = found->dataEnd + SimExe::kMarkerTextLength + name.size();
  }
  if (expectedOpening != std::string::npos && expectedOpening != book.size() && !names.empty()) {
    problems.push_back("The book does not end with the end marker of its last entry");
  }
  return problems;
}

}  // namespace archive
