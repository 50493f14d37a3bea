/*
 * Generates the benchmark books from fixed random seeds and assembles them on disk. EnsureEntries
 * has worker threads build every page and picture as compressed entries in one cached file;
 * WriteBook puts a head in front of that file, and EnsurePlainFolder unpacks it into loose files.
 * Cached results are found again by the shape's label alone, so a change to the generators shows
 * only after the cache folder is emptied. Files are written under a temporary name or followed by
 * a marker, so an interrupted run is not taken for a finished one.
 */
#include "LargeBook.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <thread>

#include "archive/ArchiveWriter.h"
#include "archive/SimExe.h"

namespace benchbook {
namespace {

namespace fs = std::filesystem;

// The fixed seed gives the same 5,000 words in each process. The static is initialised once even
// when several workers arrive together, and is only read afterwards.
const std::vector<std::string>& Vocabulary() {
  static const std::vector<std::string> list = [] {
    std::mt19937 words(1);
    std::vector<std::string> result;
    for (int i = 0; i < 5000; ++i) {
      std::string word;
      // 2 to 10 letters.
      const int letters = 2 + static_cast<int>(words() % 9);
      for (int k = 0; k < letters; ++k) word += static_cast<char>('a' + words() % 26);
      // Some capitals, so that the search's case folding has work to do.
      if (words() % 5 == 0) word[0] = static_cast<char>(word[0] - 32);
      result.push_back(word);
    }
    return result;
  }();
  return list;
}

// About 50 KB of HTML-like text that compresses two to three times.
std::string PageText(int i) {
  // Seeded from the page number alone, so a page's text does not depend on which worker makes it
  // or when.
  std::mt19937 random(static_cast<unsigned>(i) * 7919u + 1u);
  const std::size_t length = 25000 + random() % 50000;
  // In the large shape pages 0, 1000, ... 9000 get the rare word, ten in all; with 1,000 pages
  // only page 0 does.
  std::string text = "<html><head><title>Page " + std::to_string(i) + "</title></head><body>\n<p>" +
                     kWordOnEveryPage + (i % 1000 == 0 ? std::string(" ") + kWordOnTenPages : "") + "</p>\n";
  const auto& vocabulary = Vocabulary();
  while (text.size() < length) {
    const unsigned pick = random() % 100;
    // Out of 100 picks: 6 paragraph tags, 2 links, 4 numbers and 88 words.
    if (pick < 3) text += "<p>";
    else if (pick < 6) text += "</p>\n";
    else if (pick < 8) text += "<a href=\"p" + std::to_string(random() % 10000) + ".htm\">";
    else if (pick < 12) text += std::to_string(random());
    else text += vocabulary[random() % vocabulary.size()];
    text += ' ';
  }
  return text + "</body></html>\n";
}

// Pictures are stored data: random bytes do not compress.
std::string PictureBytes(int i) {
  std::mt19937_64 random(static_cast<unsigned>(i) + 99u);
  // From 1 MiB to one byte short of 5 MiB. The loop fills whole 8-byte words, so up to 7 bytes at
  // the end stay zero.
  std::string bytes((1u << 20) + random() % (4u << 20), '\0');
  for (std::size_t k = 0; k + 8 <= bytes.size(); k += 8) {
    const std::uint64_t value = random();
    std::memcpy(bytes.data() + k, &value, 8);
  }
  return bytes;
}

std::string PictureName(int i) { return "PICTURES/PIC" + std::to_string(i) + ".JPG"; }

// Entries are numbered pages first, then pictures: in the large shape 9999 is the last page and
// 10000 is PIC0.
std::string EntryNameAt(const Shape& shape, int k) { return k < shape.pages ? PageName(k) : PictureName(k - shape.pages); }

std::string ContentAt(const Shape& shape, int k) { return k < shape.pages ? PageText(k) : PictureBytes(k - shape.pages); }

}  // namespace

// Arguments it does not know are skipped, which lets a benchmark add its own, such as --window.
Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0) {
      options.quick = true;
    } else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      // Text that is not a number reads as 0 and becomes 1 run.
      options.runs = std::max(1, std::atoi(argv[++i]));
    }
  }
  return options;
}

Shape LargeShape() { return {"10k-pages-100-pictures", 10000, 100}; }
Shape SmallShape() { return {"1k-pages", 1000, 2}; }
Shape TenthShape() { return {"1k-pages-10-pictures", 1000, 10}; }

std::string PageName(int i) { return "PAGES/P" + std::to_string(i) + ".HTM"; }

std::string Entry(const std::string& name, const std::string& content) {
  // A level whose compressed bytes hold the opening text would give the
  // walk a stray name; another level gives other bytes.
  for (int level = 6; level >= 1; --level) {
    const std::string data = archive::Compress(content, level);
    if (data.find("#1!#") == std::string::npos) return archive::RawEntry(name, data);
  }
  throw std::runtime_error("no compression level keeps the marker text out of " + name);
}

std::string EnsureEntries(const Shape& shape, const std::string& cacheFolder) {
  fs::create_directories(cacheFolder);
  const std::string path = cacheFolder + "/entries-" + shape.label + ".bin";
  if (fs::exists(path)) return path;
  std::fprintf(stderr, "making %s (once) ...\n", path.c_str());
  const int count = shape.pages + shape.pictures;
  // Sized before the threads start, so the slots stay put while each worker fills only those whose
  // index it drew. File order thus follows k, not the order of finishing.
  std::vector<std::string> entries(static_cast<std::size_t>(count));
  std::atomic<int> next{0};
  std::vector<std::thread> workers;
  // hardware_concurrency may return 0; one worker still runs then.
  for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t) {
    workers.emplace_back([&] {
      for (int k; (k = next.fetch_add(1)) < count;)
        entries[static_cast<std::size_t>(k)] = Entry(EntryNameAt(shape, k), ContentAt(shape, k));
    });
  }
  for (auto& worker : workers) worker.join();
  {
    std::ofstream out(path + ".part", std::ios::binary);
    for (const auto& entry : entries) out.write(entry.data(), static_cast<std::streamsize>(entry.size()));
  }
  // The inner block has closed the stream by now, so the final name appears only on a fully
  // written file.
  fs::rename(path + ".part", path);
  return path;
}

void EnsurePlainFolder(const Shape& shape, const std::string& entriesPath, const std::string& folder) {
  const std::string done = folder + "/.complete";
  if (fs::exists(done)) return;
  std::fprintf(stderr, "making %s (once) ...\n", folder.c_str());
  fs::remove_all(folder);
  fs::create_directories(folder);
  // Takes over SimExe's self image and releases it at the end, so a caller must not rely on one of
  // its own across this call.
  SimExe::LoadSelfImageFrom(entriesPath);
  for (int k = 0; k < shape.pages + shape.pictures; ++k) {
    std::string relative = EntryNameAt(shape, k);
    std::transform(relative.begin(), relative.end(), relative.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    const fs::path file = fs::path(folder) / relative;
    fs::create_directories(file.parent_path());
    // Looked up by the stored name, since relative is already in small letters.
    const std::string content = SimExe::GetEntry(EntryNameAt(shape, k));
    std::ofstream(file, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
  }
  SimExe::ReleaseSelfImage();
  // Written last: a folder without this marker is deleted and rebuilt on the next call.
  std::ofstream(done).put('\n');
}

void WriteBook(const std::string& path, const std::string& head, const std::string& tailPath, bool executable) {
  {
    std::ofstream out(path + ".part", std::ios::binary | std::ios::trunc);
    out.write(head.data(), static_cast<std::streamsize>(head.size()));
    std::ifstream tail(tailPath, std::ios::binary);
    out << tail.rdbuf();
  }
  // Set before the rename, so the book does not appear under its final name without its execute
  // bits.
  if (executable) ::chmod((path + ".part").c_str(), 0755);
  fs::rename(path + ".part", path);
}

// A file that cannot be opened gives an empty string, not an error.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace benchbook
