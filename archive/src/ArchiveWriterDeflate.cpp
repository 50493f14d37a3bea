#include "ArchiveWriterDeflate.h"

#include <zlib.h>

#include <deque>

#include "archive/EntryMarkers.h"

namespace archive {

const Setting kSettings[] = {
    {6, Z_DEFAULT_STRATEGY, false}, {9, Z_DEFAULT_STRATEGY, false}, {1, Z_DEFAULT_STRATEGY, false},
    {6, Z_FILTERED, false},         {6, Z_HUFFMAN_ONLY, false},     {6, Z_RLE, false},
    {6, Z_FIXED, false},            {4, Z_DEFAULT_STRATEGY, false}, {8, Z_DEFAULT_STRATEGY, false},
    {6, Z_DEFAULT_STRATEGY, true},  {0, Z_DEFAULT_STRATEGY, true},  {9, Z_FIXED, true},
};
const std::size_t kSettingCount = sizeof kSettings / sizeof kSettings[0];

namespace {

const std::string_view kOpening(SimExe::kEntryOpening, SimExe::kMarkerTextLength);
const std::string_view kClosing(SimExe::kEntryClosing, SimExe::kMarkerTextLength);

// Deflate is given its input in slices of this size, so that the output
// grows with what is written rather than with a bound for the whole input.
// Where the slices end (and how much room each call gets) shapes stored
// blocks, so both ways of compressing cut the content at the same places.
constexpr std::size_t kSlice = std::size_t{1} << 20;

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

  // A piece of content ending with flush, in slices.
  void Feed(std::string_view bytes, int flush) {
    do {
      const std::string_view slice = bytes.substr(0, kSlice);
      bytes.remove_prefix(slice.size());
      FeedSlice(slice, bytes.empty() ? flush : Z_NO_FLUSH);
    } while (!bytes.empty());
  }

  // At most one slice of content.
  void FeedSlice(std::string_view bytes, int flush) {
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

bool IsMarkerText(std::string_view fourBytes) { return fourBytes == kOpening || fourBytes == kClosing; }

// Gives deflate content that arrives in slices of any size in exactly the
// calls CompressWith makes for the whole content: pieces that end two bytes
// into each marker text (when the setting splits there), each cut into
// slices from its own start, the last slice of a piece carrying its flush.
// Whether a slice ends a piece is known once the three bytes after it are
// there, so only a slice and those bytes are ever held.
class StreamFeeder {
 public:
  StreamFeeder(Deflater& deflater, bool splitAtMarkers, const std::function<bool(std::string_view)>& emit)
      : m_deflater(deflater), m_split(splitAtMarkers), m_emit(emit) {}

  bool Stopped() const { return m_stopped; }

  void Push(std::string_view bytes) {
    m_window.append(bytes);
    Drain(false);
  }
  void Finish() { Drain(true); }

 private:
  std::uint64_t Available() const { return m_windowStart + m_window.size(); }

  void Scan() {
    if (!m_split) return;
    for (; m_scanned + SimExe::kMarkerTextLength <= Available(); ++m_scanned) {
      if (IsMarkerText(std::string_view(m_window).substr(m_scanned - m_windowStart, SimExe::kMarkerTextLength)))
        m_cuts.push_back(m_scanned + 2);
    }
  }

  void Drain(bool atEnd) {
    Scan();
    while (!m_stopped) {
      const std::uint64_t sliceEnd = m_fed + kSlice;
      if (!m_cuts.empty() && m_cuts.front() <= sliceEnd) {
        const std::uint64_t cut = m_cuts.front();
        m_cuts.pop_front();
        FeedTo(cut, Z_SYNC_FLUSH);
      } else if (atEnd && Available() <= sliceEnd) {
        FeedTo(Available(), Z_FINISH);
        break;
      } else if (atEnd || Available() >= sliceEnd + 2) {
        // Every marker text that could end a piece by sliceEnd has been seen.
        FeedTo(sliceEnd, Z_NO_FLUSH);
      } else {
        break;
      }
    }
    // Keep what is not fed yet, and the bytes the scan still needs.
    const std::uint64_t keep = m_split ? std::min(m_fed, m_scanned) : m_fed;
    m_window.erase(0, static_cast<std::size_t>(keep - m_windowStart));
    m_windowStart = keep;
  }

  void FeedTo(std::uint64_t end, int flush) {
    const std::size_t from = static_cast<std::size_t>(m_fed - m_windowStart);
    m_deflater.FeedSlice(std::string_view(m_window).substr(from, static_cast<std::size_t>(end - m_fed)), flush);
    m_fed = end;
    const std::string output = m_deflater.Take();
    if (!output.empty() && !m_emit(output)) m_stopped = true;
  }

  Deflater& m_deflater;
  const bool m_split;
  const std::function<bool(std::string_view)>& m_emit;
  std::string m_window;           // content from m_windowStart on
  std::uint64_t m_windowStart = 0;
  std::uint64_t m_fed = 0;        // content given to deflate
  std::uint64_t m_scanned = 0;    // next position checked for a marker text
  std::deque<std::uint64_t> m_cuts;
  bool m_stopped = false;
};

}  // namespace

std::string CompressWith(const std::string& content, const Setting& setting) {
  Deflater deflater(setting.level, setting.strategy);
  std::size_t from = 0;
  if (setting.splitAtMarkers) {
    for (std::size_t at = 0; at + SimExe::kMarkerTextLength <= content.size(); ++at) {
      if (!IsMarkerText(std::string_view(content.data() + at, SimExe::kMarkerTextLength))) continue;
      deflater.Feed(std::string_view(content).substr(from, at + 2 - from), Z_SYNC_FLUSH);
      from = at + 2;
    }
  }
  deflater.Feed(std::string_view(content).substr(from), Z_FINISH);
  return deflater.Take();
}

bool CompressStreamed(ContentReader& reader, const Setting& setting,
                      const std::function<bool(std::string_view)>& emit) {
  Deflater deflater(setting.level, setting.strategy);
  StreamFeeder feeder(deflater, setting.splitAtMarkers, emit);
  std::string slice;
  while (!feeder.Stopped() && reader.Read(slice)) feeder.Push(slice);
  if (!feeder.Stopped()) feeder.Finish();
  return !feeder.Stopped();
}

}  // namespace archive
