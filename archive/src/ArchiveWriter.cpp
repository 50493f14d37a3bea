#include "archive/ArchiveWriter.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
#include <string_view>
#include <thread>

#include "ArchiveWriterDeflate.h"
#include "ArchiveWriterMarkers.h"
#include "ArchiveWriterPool.h"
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

// An entry as laid out in a finished book.
struct Placed {
  // Positions count from the program's first byte, and the data range excludes dataEnd, which is
  // also where the end marker starts.
  std::uint64_t opening = 0;
  std::uint64_t dataStart = 0;
  std::uint64_t dataEnd = 0;
  std::uint64_t end = 0;  // one past its end marker
};

// What the reader would get wrong for one entry, and whose data cause it
// (nothing when no compression setting can change it).
struct Fault {
  std::optional<std::size_t> culprit;
  std::string problem;
};

// Answers nothing for a position in the program, a name or a marker text, since no compression
// setting changes those bytes.
std::optional<std::size_t> EntryHoldingData(const std::vector<Placed>& placed, std::uint64_t position) {
  for (std::size_t i = 0; i < placed.size(); ++i) {
    if (position >= placed[i].dataStart && position < placed[i].dataEnd) return i;
  }
  return std::nullopt;
}

std::string CannotBeReadBack(const std::string& name, const std::string& problem) {
  return "Entry " + Quoted(name) + " cannot be read back: " + problem;
}

// The reader's entry scan takes every opening text after its own copy for
// an entry marker. Compressed data are checked for it already; a name can
// still make one, alone or together with the marker text around it
// ("X#1!#Y", a name ending in "#1!" before the next entry, one beginning
// with "1!#" after "!2!#"), and no compression setting mends that.
void RefuseStrayOpenings(const std::vector<std::uint64_t>& openings, const std::vector<Placed>& placed,
                         const std::vector<std::string>& names) {
  // Without entries there is no name to blame, and placed.size() - 1 below would wrap around.
  if (placed.empty()) return;
  std::size_t next = 0;
  bool first = true;
  for (const std::uint64_t at : openings) {
    while (next < placed.size() && placed[next].end <= at) ++next;
    const bool entryOpening = next < placed.size() && placed[next].opening == at;
    // The scan passes over the first occurrence: the program's own copy of
    // the text, wherever it ends.
    const bool programCopy = first && !entryOpening;
    first = false;
    if (entryOpening || programCopy) continue;
    // The entry whose end lies past the opening is named, so a text that begins in one entry's
    // closing name and runs into the next entry's marker is charged to the earlier entry.
    const std::size_t holder = std::min(next, placed.size() - 1);
    throw EArchiveWriteError("Entry " + Quoted(names[holder]) +
                             ": its name makes the reader see an entry marker that is not one");
  }
}

void CheckName(const std::string& name) {
  if (name.empty()) throw EArchiveWriteError("An entry name cannot be empty");
  // The name in an entry marker ends at this byte, so one inside the name would cut it short.
  if (Contains(name, std::string(1, static_cast<char>(SimExe::kNameTerminator)))) {
    throw EArchiveWriteError("Entry name " + Quoted(name) + " holds the byte 0xB6");
  }
  // The casts matter where char is signed: a name starting with a byte of 0x80 or more would
  // otherwise compare as negative and be refused.
  if (static_cast<unsigned char>(name.front()) <= 0x20 || static_cast<unsigned char>(name.back()) <= 0x20) {
    throw EArchiveWriteError("Entry name " + Quoted(name) + " begins or ends with a blank or control byte");
  }
}

// The stored names, checked and unique.
std::vector<std::string> StoredNames(const std::vector<EntrySource>& entries) {
  std::vector<std::string> names;
  std::set<std::string> seen;
  for (const EntrySource& entry : entries) {
    CheckName(entry.name);
    std::string stored = StoredName(entry.name);
    // Compared after conversion to capitals, so "a.htm" and "A.HTM" count as the same entry.
    if (!seen.insert(stored).second) throw EArchiveWriteError("Entry " + Quoted(stored) + " is added twice");
    names.push_back(std::move(stored));
  }
  return names;
}

// Writes the entries one after another, checking each against everything
// written before it the way the reader will look it up.
class BookStream {
 public:
  // The names are checked in the initialiser list, so a bad name raises before the sink gets its
  // first byte. The program goes through the log as well, because marker texts inside it take part
  // in the reader's searches.
  BookStream(std::string_view program, const std::vector<EntrySource>& entries, BookSink& sink,
             const WriteOptions& options)
      : m_entries(entries), m_sink(sink), m_options(options), m_names(StoredNames(entries)),
        m_settings(entries.size(), 0), m_log(LongestName()) {
    Append(program);
  }

  void Run() {
    std::vector<std::uint64_t> sizes;
    for (const EntrySource& entry : m_entries) sizes.push_back(entry.sizeHint);
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned threads = std::max(1u, std::min<unsigned>(m_options.threads ? m_options.threads : cores,
                                                            static_cast<unsigned>(std::max<std::size_t>(1, m_entries.size()))));
    // An entry in flight holds its content and then its compressed data,
    // about as large again for pictures that do not compress.
    // A streamed entry is not the workers' to take.
    std::vector<std::uint64_t> held;
    for (std::size_t i = 0; i < sizes.size(); ++i) held.push_back(IsStreamed(i) ? 0 : 2 * sizes[i]);
    CompressionPool pool(held, threads, m_options.memoryBudget, [this](std::size_t index) {
      if (IsStreamed(index)) return CompressedEntry{};
      return WithContent(index, [&](const std::string& content) {
        if (m_options.inspect) m_options.inspect(index, content);
        return CompressClean(index, 0, content);
      });
    });

    WriteProgress progress;
    progress.entriesTotal = m_entries.size();
    for (const std::uint64_t size : sizes) progress.contentTotal += size;
    // Entries below this index were handed over once already and are
    // compressed again here after the book was cut back.
    std::size_t again = 0;
    for (std::size_t i = 0; i < m_entries.size();) {
      if (IsStreamed(i)) {
        if (i >= again) pool.Take(i);
        m_settings[i] = StreamClean(i, m_settings[i]);
      } else {
        const CompressedEntry compressed =
            i < again ? WithContent(i, [&](const std::string& content) { return CompressClean(i, m_settings[i], content); })
                      : pool.Take(i);
        m_settings[i] = compressed.setting;
        Place(i, compressed.data);
      }
      const std::optional<Fault> fault = FindFault(i);
      if (!fault) {
        if (i + 1 > progress.entriesDone) {
          progress.entriesDone = i + 1;
          progress.contentDone += sizes[i];
        }
        progress.bookBytes = m_log.Size();
        if (m_options.progress) m_options.progress(progress);
        ++i;
        continue;
      }
      if (!fault->culprit) throw EArchiveWriteError(CannotBeReadBack(m_names[i], fault->problem) + " outside any entry's compressed data");
      const std::size_t culprit = *fault->culprit;
      if (++m_settings[culprit] == kSettingCount) {
        throw EArchiveWriteError(CannotBeReadBack(m_names[i], fault->problem) + ", and no compression of entry " +
                                 Quoted(m_names[culprit]) + " avoids it");
      }
      again = std::max(again, i + 1);
      CutBackTo(culprit);
      i = culprit;
    }
    RefuseStrayOpenings(m_log.Openings(), m_placed, m_names);
  }

 private:
  // use(content) with the entry's held bytes, or with what its read gives.
  template <typename Use>
  CompressedEntry WithContent(std::size_t index, const Use& use) const {
    const EntrySource& entry = m_entries[index];
    if (entry.held) return use(*entry.held);
    const std::string content = entry.read ? entry.read() : ReadWhole(*entry.open());
    return use(content);
  }

  static std::string ReadWhole(ContentReader& reader) {
    std::string content;
    std::string slice;
    while (reader.Read(slice)) content += slice;
    return content;
  }

  bool IsStreamed(std::size_t index) const {
    const EntrySource& entry = m_entries[index];
    return entry.open && !entry.held && entry.sizeHint >= m_options.streamFrom;
  }

  std::size_t LongestName() const {
    std::size_t longest = 0;
    for (const std::string& name : m_names) longest = std::max(longest, name.size());
    return longest;
  }

  // Sink and log receive the same bytes, which makes a log position usable as the length to cut
  // the sink to.
  void Append(std::string_view bytes) {
    m_sink.Append(bytes);
    m_log.Feed(bytes);
  }

  // The entry compressed with the first setting, from the given one on, whose
  // data hold neither the opening text nor the entry's own end marker.
  CompressedEntry CompressClean(std::size_t index, std::size_t setting, const std::string& content) const {
    const std::string& name = m_names[index];
    std::string problem;
    for (; setting < kSettingCount; ++setting) {
      std::string data = CompressWith(content, kSettings[setting]);
      if (Contains(data, kOpening)) {
        problem = "its compressed data contain the opening text";
      } else if (Contains(data, kClosing + name)) {
        problem = "the first end marker for the name is not its own";
      } else {
        return {std::move(data), setting};
      }
    }
    throw NoCompressionAvoids(name, problem);
  }

  static EArchiveWriteError NoCompressionAvoids(const std::string& name, const std::string& problem) {
    return EArchiveWriteError(CannotBeReadBack(name, problem) + ", and no compression of entry " + Quoted(name) +
                              " avoids it");
  }

  // CompressClean for a streamed entry, whose data go straight into the
  // book behind its opening marker: on a marker text in them, the book is
  // cut back to the entry's start and the entry read and compressed again
  // with the next setting. Gives the setting that made its data.
  std::size_t StreamClean(std::size_t index, std::size_t setting) {
    const std::string& name = m_names[index];
    const std::string ownClosing = kClosing + name;
    std::string problem;
    for (; setting < kSettingCount; ++setting) {
      BeginEntry(index);
      // The last data bytes written, for a text that straddles two pieces.
      std::string carry;
      const auto emit = [&](std::string_view piece) {
        std::string edge = carry;
        edge.append(piece.substr(0, ownClosing.size() - 1));
        for (const std::string_view part : {std::string_view(edge), piece}) {
          if (Contains(part, kOpening)) problem = "its compressed data contain the opening text";
          else if (Contains(part, ownClosing)) problem = "the first end marker for the name is not its own";
          else continue;
          return false;
        }
        Append(piece);
        carry.append(piece.substr(piece.size() - std::min(piece.size(), ownClosing.size() - 1)));
        carry.erase(0, carry.size() - std::min(carry.size(), ownClosing.size() - 1));
        return true;
      };
      const std::unique_ptr<ContentReader> reader = m_entries[index].open();
      if (CompressStreamed(*reader, kSettings[setting], emit)) {
        EndEntry(index);
        return setting;
      }
      CutBackTo(index);
    }
    throw NoCompressionAvoids(name, problem);
  }

  void Place(std::size_t index, const std::string& data) {
    BeginEntry(index);
    Append(data);
    EndEntry(index);
  }

  // The entry's opening marker; its data follow.
  void BeginEntry(std::size_t index) {
    const std::string& name = m_names[index];
    Placed p;
    p.opening = m_log.Size();
    p.dataStart = p.opening + SimExe::kMarkerTextLength + name.size() + 1;
    m_placed.push_back(p);
    m_tails.push_back(m_lastBytes);
    Append(kOpening + name + static_cast<char>(SimExe::kNameTerminator));
  }

  // The entry's end marker, after its data.
  void EndEntry(std::size_t index) {
    const std::string& name = m_names[index];
    Placed& p = m_placed.back();
    p.dataEnd = m_log.Size();
    p.end = p.dataEnd + SimExe::kMarkerTextLength + name.size();
    Append(kClosing + name);
    m_lastBytes = name.substr(name.size() - std::min<std::size_t>(name.size(), SimExe::kMarkerTextLength - 1));
  }

  // Takes back the entry at index and all after it, in the sink, the log and the lists together.
  // The tail is used before m_tails is shortened, since that removes it.
  void CutBackTo(std::size_t index) {
    const std::uint64_t size = m_placed[index].opening;
    m_sink.Truncate(size);
    m_log.CutTo(size, m_tails[index]);
    m_lastBytes = m_tails[index];
    m_placed.resize(index);
    m_tails.resize(index);
  }

  // The entry's markers as the reader's first-occurrence searches find them.
  std::optional<Fault> FindFault(std::size_t index) const {
    const std::string& name = m_names[index];
    const Placed& placed = m_placed[index];
    const std::optional<std::uint64_t> opening =
        m_log.First(MarkerLog::Text::Opening, name + static_cast<char>(SimExe::kNameTerminator));
    if (!opening || *opening != placed.opening) {
      // Judged by the byte after the false marker, since a marker that begins before an entry's
      // data and runs into them has only its end there.
      const std::uint64_t dataStart = opening ? *opening + SimExe::kMarkerTextLength + name.size() + 1 : 0;
      return Fault{EntryHoldingData(m_placed, dataStart), "an earlier entry marker for the name is found first"};
    }
    // An end marker has no terminator after the name, so the one for "AB" also matches a search
    // for "A". With "AB" stored before "A", the match lies outside all data, no culprit is found,
    // and the book is refused; the opposite order passes this test.
    const std::optional<std::uint64_t> closing = m_log.First(MarkerLog::Text::Closing, name);
    if (!closing || *closing != placed.dataEnd) {
      return Fault{closing ? EntryHoldingData(m_placed, *closing) : std::nullopt,
                   "the first end marker for the name is not its own"};
    }
    return std::nullopt;
  }

  const std::vector<EntrySource>& m_entries;
  BookSink& m_sink;
  const WriteOptions& m_options;
  std::vector<std::string> m_names;
  std::vector<std::size_t> m_settings;
  // Must stay declared after m_names: its constructor argument comes from LongestName, which reads
  // them.
  MarkerLog m_log;
  std::vector<Placed> m_placed;
  // The bytes just before each placed entry, and before the next one.
  std::vector<std::string> m_tails;
  std::string m_lastBytes;
};

}  // namespace

std::string StoredName(const std::string& name) {
  return platform::system::UpperCaseAscii(name);
}

std::string Compress(const std::string& content, int level, int strategy) {
  return CompressWith(content, Setting{level, strategy, false});
}

// The same layout as BookStream::Place, but with the name and data taken as given: no capitals, no
// checks.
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

// Both checks come before the entry is stored, so a refused Add leaves the writer as it was.
void ArchiveWriter::Add(const std::string& name, std::string content) {
  CheckName(name);
  const std::string stored = StoredName(name);
  for (const Entry& entry : m_entries) {
    if (entry.name == stored) throw EArchiveWriteError("Entry " + Quoted(stored) + " is added twice");
  }
  m_entries.push_back(Entry{stored, std::move(content)});
}

std::string ArchiveWriter::Finish() const {
  std::vector<EntrySource> sources;
  for (const Entry& entry : m_entries) {
    EntrySource source;
    source.name = entry.name;
    source.sizeHint = entry.content.size();
    source.read = [&entry] { return entry.content; };
    sources.push_back(std::move(source));
  }
  StringSink sink;
  WriteOptions options;
  options.threads = 1;
  WriteBook(m_program, sources, sink, options);
  return sink.Take();
}

void WriteBook(std::string_view program, const std::vector<EntrySource>& entries, BookSink& sink,
               const WriteOptions& options) {
  BookStream(program, entries, sink, options).Run();
}

// Collects every problem instead of stopping at the first; an empty answer means none was found.
std::vector<std::string> CheckBook(std::string_view book) {
  std::vector<std::string> problems;
  std::vector<std::string> names;
  SimExe::ScanEntryNamesIn(book, [&](const std::string& name) { names.push_back(name); });

  const SimExe::EntryIndex index(book);
  std::set<std::string> seen;
  // npos stands for "not known": before the first entry, and after one whose end could not be
  // established. The next entry's start is then not compared.
  std::size_t expectedOpening = std::string::npos;
  for (std::size_t k = 0; k < names.size(); ++k) {
    const std::string& name = names[k];
    auto report = [&](const std::string& problem) { problems.push_back("Entry " + Quoted(name) + ": " + problem); };
    // Where an entry that cannot be looked up ends is not known, so the one
    // after it is not held to start there.
    if (!seen.insert(name).second) {
      report("stored more than once; readers only get the first");
      expectedOpening = std::string::npos;
      continue;
    }
    if (StoredName(name) != name) {
      report("stored with lower-case letters, so no lookup ever finds it");
      expectedOpening = std::string::npos;
      continue;
    }
    const std::optional<SimExe::EntryLocation> found = index.Locate(name);
    if (!found) {
      report("its entry marker cannot be found under the name the archive lists");
      expectedOpening = std::string::npos;
      continue;
    }
    // Steps back from the data over the terminator, the name and the opening text, the reverse of
    // the sum in Place.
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
    // The bounds are known even when the data do not inflate, so the following entry can still be
    // held to start here.
    expectedOpening = found->dataEnd + SimExe::kMarkerTextLength + name.size();
  }
  if (expectedOpening != std::string::npos && expectedOpening != book.size() && !names.empty()) {
    problems.push_back("The book does not end with the end marker of its last entry");
  }
  return problems;
}

}  // namespace archive
