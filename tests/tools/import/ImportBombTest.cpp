// Small files that stand for gigabytes: an EPUB entry of more than the
// reader takes, a page larger than the importer parses, an EPUB whose
// package or navigation document multiplies one entity, and a picture
// declaring more pixels than the reader takes. Each is refused,
// naming the file, by a builder that never holds what they stand for.
#include <sys/resource.h>
#include <zlib.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "PackTool.h"
#include "testsupport/ChildMemory.h"
#include "testsupport/TempDir.h"

namespace {

using packtest::Pack;
using packtest::ProcessResult;
using packtest::ReaderPath;
using ::testing::HasSubstr;
using testsupport::WriteFile;

void Put(std::ostream& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A zip file written as it goes, so that an entry of any size costs the
// test no memory: each entry's content comes from a function that hands
// out pieces, deflated on the way.
class StreamingZip {
 public:
  explicit StreamingZip(const std::string& path) : m_out(path, std::ios::binary) {}

  // piece(n) gives the content's n-th piece; empty ends it.
  void Add(const std::string& name, const std::function<std::string(std::uint64_t)>& piece) {
    Entry entry{name, static_cast<std::uint64_t>(m_out.tellp())};
    Header(0x04034b50, entry, false);
    const std::uint64_t dataStart = static_cast<std::uint64_t>(m_out.tellp());
    z_stream zs{};
    deflateInit2(&zs, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(1 << 16, '\0');
    uLong crc = crc32(0, nullptr, 0);
    for (std::uint64_t n = 0;; ++n) {
      std::string in = piece(n);
      const bool last = in.empty();
      crc = crc32(crc, reinterpret_cast<const Bytef*>(in.data()), static_cast<uInt>(in.size()));
      entry.size += in.size();
      zs.next_in = reinterpret_cast<Bytef*>(in.data());
      zs.avail_in = static_cast<uInt>(in.size());
      do {
        zs.next_out = reinterpret_cast<Bytef*>(out.data());
        zs.avail_out = static_cast<uInt>(out.size());
        deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
        m_out.write(out.data(), static_cast<std::streamsize>(out.size() - zs.avail_out));
      } while (zs.avail_out == 0);
      if (last) break;
    }
    deflateEnd(&zs);
    entry.crc = crc;
    entry.packed = static_cast<std::uint64_t>(m_out.tellp()) - dataStart;
    const auto end = m_out.tellp();
    m_out.seekp(static_cast<std::streamoff>(entry.offset));
    Header(0x04034b50, entry, false);
    m_out.seekp(end);
    m_entries.push_back(entry);
  }

  void AddText(const std::string& name, const std::string& text) {
    Add(name, [&text](std::uint64_t n) { return n == 0 ? text : std::string(); });
  }

  void Finish() {
    const std::uint64_t start = static_cast<std::uint64_t>(m_out.tellp());
    for (const Entry& entry : m_entries) Header(0x02014b50, entry, true);
    const std::uint64_t size = static_cast<std::uint64_t>(m_out.tellp()) - start;
    Put(m_out, 0x06054b50, 4);
    Put(m_out, 0, 4);
    Put(m_out, m_entries.size(), 2);
    Put(m_out, m_entries.size(), 2);
    Put(m_out, size, 4);
    Put(m_out, start, 4);
    Put(m_out, 0, 2);
    m_out.close();
  }

 private:
  struct Entry {
    std::string name;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint64_t packed = 0;
    std::uint32_t crc = 0;
  };

  // Sizes below 4 GiB need no zip64 records.
  void Header(std::uint32_t signature, const Entry& entry, bool central) {
    Put(m_out, signature, 4);
    if (central) Put(m_out, 20, 2);  // made by
    Put(m_out, 20, 2);               // needed to extract
    Put(m_out, 0, 2);                // flags
    Put(m_out, 8, 2);                // deflated
    Put(m_out, 0, 4);                // time and date
    Put(m_out, entry.crc, 4);
    Put(m_out, entry.packed, 4);
    Put(m_out, entry.size, 4);
    Put(m_out, entry.name.size(), 2);
    Put(m_out, 0, 2);  // extra field
    if (central) {
      Put(m_out, 0, 2);  // comment
      Put(m_out, 0, 2);  // disk
      Put(m_out, 0, 2);  // internal attributes
      Put(m_out, 0, 4);  // external attributes
      Put(m_out, entry.offset, 4);
    }
    m_out.write(entry.name.data(), static_cast<std::streamsize>(entry.name.size()));
  }

  std::ofstream m_out;
  std::vector<Entry> m_entries;
};

const char* kContainer =
    "<?xml version=\"1.0\"?><container version=\"1.0\" "
    "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles><rootfile "
    "full-path=\"content.opf\" media-type=\"application/oebps-package+xml\"/></rootfiles></container>";

std::string Package(const std::string& doctype, const std::string& title) {
  return "<?xml version=\"1.0\"?>" + doctype +
         "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\"><metadata "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>" +
         title +
         "</dc:title></metadata><manifest><item id=\"p\" href=\"page.htm\" "
         "media-type=\"application/xhtml+xml\"/></manifest><spine><itemref idref=\"p\"/></spine></package>";
}

const char* kPage = "<html><body>page</body></html>";

// An EPUB of one page with that package document and, when name is not
// empty, one more file whose pieces piece(n) gives.
void OnePageEpub(const std::string& path, const std::string& package, const std::string& name,
                 const std::function<std::string(std::uint64_t)>& piece) {
  StreamingZip zip(path);
  zip.AddText("mimetype", "application/epub+zip");
  zip.AddText("META-INF/container.xml", kContainer);
  zip.AddText("content.opf", package);
  zip.AddText("page.htm", kPage);
  if (!name.empty()) zip.Add(name, piece);
  zip.Finish();
}

// Content of size bytes in 1 MiB pieces: head, then fill.
std::function<std::string(std::uint64_t)> Filled(const std::string& head, std::uint64_t size, char fill) {
  return [head, size, fill](std::uint64_t n) {
    constexpr std::uint64_t kPiece = std::uint64_t{1} << 20;
    const std::uint64_t start = n * kPiece;
    if (start >= size) return std::string();
    std::string piece(static_cast<std::size_t>(std::min(kPiece, size - start)), fill);
    if (n == 0) piece.replace(0, head.size(), head);
    return piece;
  };
}

// The largest memory any finished child of the test took, in bytes.
std::uint64_t LargestChildMemory() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
}

TEST(ImportBombTest, BombsAreRefusedNamingTheFileWithoutBeingUnpacked) {
  testsupport::TempDir dir;

  // One byte more than the reader takes for an entry.
  const std::string bigEntry = dir / "big-entry.epub";
  OnePageEpub(bigEntry, Package("", "Big"), "huge.bin", Filled("", (std::uint64_t{1} << 30) + 1, '\0'));

  // A page is read whole and parsed, so it has a smaller limit than an
  // entry: 64 MiB and a byte.
  const std::string bigPage = dir / "big-page.epub";
  OnePageEpub(bigPage, Package("", "Big page"), "big.xhtml",
              Filled("<html><body>", (std::uint64_t{64} << 20) + 1, ' '));

  std::string uses;
  for (int i = 0; i < 20000; ++i) uses += "&e;";
  const std::string entityBomb = dir / "entities.epub";
  OnePageEpub(entityBomb, Package("<!DOCTYPE package [<!ENTITY e \"" + std::string(200000, 'x') + "\">]>", uses), "",
              {});

  // The same in the navigation document, read only for the contents page.
  const std::string navBomb = dir / "nav-entities.epub";
  {
    std::string package = Package("", "Nav");
    package.insert(package.find("</manifest>"),
                   "<item id=\"nav\" href=\"nav.xhtml\" properties=\"nav\" media-type=\"application/xhtml+xml\"/>");
    const std::string nav = "<?xml version=\"1.0\"?><!DOCTYPE html [<!ENTITY e \"" + std::string(200000, 'x') +
                            "\">]><html><body><nav><ol><li><a href=\"page.htm\">" + uses +
                            "</a></li></ol></nav></body></html>";
    OnePageEpub(navBomb, package, "nav.xhtml", Filled(nav, nav.size(), ' '));
  }

  // 16,000 by 16,000 pixels of one bit each: 32 MB of rows, a few kilobytes
  // deflated.
  const std::string bigPicture = dir / "big.png";
  {
    const auto chunk = [](const std::string& type, const std::string& data) {
      std::string bytes;
      for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((data.size() >> shift) & 0xFF);
      bytes += type + data;
      const std::string typed = type + data;
      const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
      for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((crc >> shift) & 0xFF);
      return bytes;
    };
    const std::string side("\0\0\x3e\x80", 4);
    const std::string rows(static_cast<std::size_t>(16000) * (1 + 16000 / 8), '\0');
    std::string packed(compressBound(static_cast<uLong>(rows.size())), '\0');
    uLongf packedSize = static_cast<uLongf>(packed.size());
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(rows.data()),
              static_cast<uLong>(rows.size()), 9);
    packed.resize(packedSize);
    WriteFile(bigPicture, std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", side + side + std::string("\x01\0\0\0\0", 5)) +
                              chunk("IDAT", packed) + chunk("IEND", ""));
  }
  WriteFile(dir.Path() / "pages/index.htm", kPage);

  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"an entry of 1 GiB and a byte", {bigEntry},
       bigEntry + ": huge.bin unpacks to 1073741825 bytes, more than the 1 GiB the reader takes for one entry"},
      {"a page of 64 MiB and a byte", {bigPage},
       bigPage + ": big.xhtml is 67108865 bytes, more than the 64 MiB the importer reads of a page, style sheet or "
                 "XML file"},
      {"an entity used 20,000 times", {entityBomb},
       entityBomb + ": content.opf: its entities stand for more than 16 MiB of text"},
      {"a navigation document with that entity", {navBomb},
       navBomb + ": nav.xhtml: its entities stand for more than 16 MiB of text"},
      {"a logo of 16,000 by 16,000 pixels", {(dir.Path() / "pages").string(), "--logo", bigPicture},
       bigPicture + ": Bitmap image is not valid. It declares 16000 x 16000 pixels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"build", c.args[0], "-o", dir / "book", "--reader", ReaderPath()};
    args.insert(args.end(), c.args.begin() + 1, c.args.end());
    const ProcessResult result = Pack(args);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_THAT(result.err, HasSubstr(c.message));
  }
  // Each stands for a gigabyte or more; none was unpacked.
  EXPECT_LT(LargestChildMemory(), testsupport::MemoryLimit(std::size_t{256} << 20));
}

// Four pictures of 200 MiB each: the builder holds one of them at a time,
// whatever the archive holds besides, so its peak stays near the largest.
// They compress well, since the writer holds an entry's compressed data
// beside its content while it takes it, as large again for data that do
// not compress.
TEST(ImportBombTest, LargeEntriesAreInMemoryOneAtATime) {
  testsupport::TempDir dir;
  constexpr std::uint64_t kPiece = std::uint64_t{1} << 20;
  constexpr std::uint64_t kPieces = 200;
  constexpr std::uint64_t kEntry = kPiece * kPieces;
  const std::string epub = dir / "pictures.epub";
  {
    StreamingZip zip(epub);
    zip.AddText("mimetype", "application/epub+zip");
    zip.AddText("META-INF/container.xml", kContainer);
    zip.AddText("content.opf", Package("", "Pictures"));
    zip.AddText("page.htm", "<html><body><img src=\"p0.png\"><img src=\"p1.png\"><img src=\"p2.png\">"
                            "<img src=\"p3.png\"></body></html>");
    for (int picture = 0; picture < 4; ++picture) {
      // Each piece differs from the others, so that no entry is a copy.
      std::string name = std::to_string(picture);
      name.insert(0, 1, 'p').append(".png");
      zip.Add(name, [picture](std::uint64_t n) {
        if (n >= kPieces) return std::string();
        std::string piece(kPiece, static_cast<char>('a' + picture));
        for (std::uint64_t at = 0; at < kPiece; at += 4096) piece[at] = static_cast<char>(n);
        return piece;
      });
    }
    zip.Finish();
  }
  const std::string book = dir / "book";
  const ProcessResult result = Pack({"build", epub, "-o", book, "--reader", ReaderPath()});
  // Read before any other child runs: the builder and its unpacking child.
  const std::uint64_t peak = LargestChildMemory();
  ASSERT_EQ(result.exitCode, 0) << result.err;
  std::cout << "peak memory of the build: " << (peak >> 20) << " MiB for entries of " << (kEntry >> 20) << " MiB\n";
  EXPECT_LE(peak, testsupport::MemoryLimit(kEntry * 12 / 10 + (std::size_t{64} << 20)));

  EXPECT_EQ(Pack({"cat", book, "p3.png"}).out.size(), kEntry);
  // Nothing of the unpacking is left beside the book.
  EXPECT_EQ(packtest::FolderListing(dir.Path()), (std::vector<std::string>{"book", "pictures.epub"}));
}

// Large entries that do not compress, from a folder and from an EPUB: the
// builder streams them into the book, so it never holds one together with
// its compressed copy (which is as large again).
TEST(ImportBombTest, IncompressibleLargeEntriesAreStreamed) {
  testsupport::TempDir dir;
  constexpr std::uint64_t kPiece = std::uint64_t{1} << 20;
  constexpr std::uint64_t kPieces = 200;
  constexpr std::uint64_t kEntry = kPiece * kPieces;
  const auto noise = [](std::uint64_t n) {
    if (n >= kPieces) return std::string();
    std::mt19937 random(static_cast<std::uint32_t>(n));
    std::string piece(kPiece, '\0');
    for (char& c : piece) c = static_cast<char>(random());
    return piece;
  };
  {
    WriteFile(dir.Path() / "pages" / "index.htm", "<html><body><a href=\"noise.bin\">noise</a></body></html>");
    std::ofstream file(dir.Path() / "pages" / "noise.bin", std::ios::binary);
    for (std::uint64_t n = 0; n < kPieces; ++n) file << noise(n);
  }
  const std::string epub = dir / "noise.epub";
  {
    StreamingZip zip(epub);
    zip.AddText("mimetype", "application/epub+zip");
    zip.AddText("META-INF/container.xml", kContainer);
    zip.AddText("content.opf", Package("", "Noise"));
    zip.AddText("page.htm", "<html><body><a href=\"noise.bin\">noise</a></body></html>");
    zip.Add("noise.bin", noise);
    zip.Finish();
  }
  const struct {
    const char* label;
    std::string source;
  } cases[] = {{"folder", dir / "pages"}, {"EPUB", epub}};
  // Every build runs before any other child, whose memory would count in
  // the largest child's peak.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const ProcessResult result = Pack({"build", c.source, "-o", dir / (std::string("book-") + c.label), "--reader", ReaderPath()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
  }
  const std::uint64_t peak = LargestChildMemory();
  std::cout << "peak memory of the builds: " << (peak >> 20) << " MiB for an entry of " << (kEntry >> 20)
            << " MiB that does not compress\n";
  EXPECT_LE(peak, testsupport::MemoryLimit(kEntry * 12 / 10 + (std::size_t{64} << 20)));

  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string content = Pack({"cat", dir / (std::string("book-") + c.label), "noise.bin"}).out;
    ASSERT_EQ(content.size(), kEntry);
    for (std::uint64_t n = 0; n < kPieces; ++n) ASSERT_TRUE(content.compare(n * kPiece, kPiece, noise(n)) == 0) << n;
  }
}

}  // namespace
