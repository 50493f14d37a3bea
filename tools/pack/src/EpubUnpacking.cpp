/*
 * Inflates the files of a zip one after another into numbered files of a folder and reports them
 * over a descriptor. Run walks the entries in archive order; Unpack checks one against the limits,
 * copies it in pieces and hands back its size. The file record goes out only after that, so its
 * reader never hears of an entry that is not yet whole. The first failure sends a refusal record
 * and ends the walk. The exit code is 0 either way, since the records carry the outcome.
 */
#include "EpubUnpacking.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <memory>
#include <optional>

#include "ChildRecords.h"
#include "ImportLimits.h"

namespace pack::epub {

namespace {

// The zip is only read, so it is let go with zip_discard, which writes nothing back and has no
// failure to handle.
struct ZipDiscard {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};

struct ZipFileClose {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

class Unpacking {
 public:
  Unpacking(const std::string& path, const std::string& folder, int fd) : m_folder(folder), m_out(fd) {
    int error = 0;
    m_zip.reset(zip_open(path.c_str(), ZIP_RDONLY, &error));
    if (!m_zip) {
      zip_error_t reason;
      zip_error_init_with_code(&reason, error);
      // The text belongs to reason, so it is copied before zip_error_fini frees it. Run sends it
      // later as the refusal.
      m_openFailure = zip_error_strerror(&reason);
      zip_error_fini(&reason);
    }
  }

  int Run() {
    if (!m_zip) {
      m_out.Text(kRefusalRecord, "cannot be read as an EPUB (zip) file: " + m_openFailure);
      return 0;
    }
    const zip_int64_t count = zip_get_num_entries(m_zip.get(), 0);
    std::uint64_t number = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
      const char* name = zip_get_name(m_zip.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
      // Folders, whose names end in a slash, and nameless entries take no number: with "a/" at
      // index 0 and "a/x.htm" at index 1, the page is still written as file 0.
      if (!name || !*name || std::string(name).back() == '/') continue;
      const std::optional<std::uint64_t> size = Unpack(static_cast<zip_uint64_t>(i), name, number);
      if (!size) return 0;
      m_out.Text(kFileRecord, name);
      m_out.Length(*size);
      ++number;
    }
    return 0;
  }

 private:
  std::optional<std::uint64_t> Unpack(zip_uint64_t index, const std::string& name, std::uint64_t number) {
    zip_stat_t stat;
    if (zip_stat_index(m_zip.get(), index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) return Failed(name);
    if (stat.size > SimExe::kLargestEntrySize) return Refuse(EntryTooLarge(name, stat.size));
    // This test keeps m_unpacked within the limit, so the unsigned subtraction cannot wrap.
    if (stat.size > kMostUnpackedBytes - m_unpacked) return Refuse(BookTooLarge(name));
    m_unpacked += stat.size;
    std::unique_ptr<zip_file_t, ZipFileClose> file(zip_fopen_index(m_zip.get(), index, 0));
    if (!file) return Failed(name);
    const std::string path = UnpackedPath(m_folder, number);
    const int out = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) return Refuse("cannot write " + path + ": " + std::strerror(errno));
    std::unique_ptr<char[]> piece(new char[kPiece]);
    zip_uint64_t done = 0;
    bool written = true;
    // Reading past the stated size finds a damaged entry, and the checksum
    // is only tested at the end of the data.
    while (written) {
      // One byte more than is left is asked for. A 5-byte entry is read with a want of 6, then of
      // 1, and that second reading has to give 0.
      const zip_uint64_t want = std::min<zip_uint64_t>(kPiece, stat.size - done + 1);
      const zip_int64_t got = zip_fread(file.get(), piece.get(), want);
      if (got < 0 || static_cast<zip_uint64_t>(got) > stat.size - done) {
        close(out);
        // The reading's own error says what is wrong with the data.
        return Refuse(name + " cannot be unpacked: " +
                      (got < 0 ? zip_file_strerror(file.get()) : "it holds more than its stated size"));
      }
      if (got == 0) break;
      written = WriteAll(out, piece.get(), static_cast<std::size_t>(got));
      done += static_cast<zip_uint64_t>(got);
      if (done < stat.size) m_out.Text(kProgressRecord, "");
    }
    const int closed = close(out);
    if (!written || closed != 0) return Refuse("cannot write " + path + ": " + std::strerror(errno));
    if (done != stat.size) return Refuse(name + " cannot be unpacked: it holds less than its stated size");
    return stat.size;
  }

  static bool WriteAll(int fd, const char* bytes, std::size_t count) {
    while (count > 0) {
      // A signal may interrupt write before it takes anything, which is tried again; a short write
      // goes on with the bytes that are left.
      const ssize_t put = write(fd, bytes, count);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return false;
      bytes += put;
      count -= static_cast<std::size_t>(put);
    }
    return true;
  }

  std::nullopt_t Failed(const std::string& name) {
    return Refuse(name + " cannot be unpacked: " + zip_strerror(m_zip.get()));
  }

  // The nullopt_t result lets a caller send the refusal and leave in one return statement.
  std::nullopt_t Refuse(const std::string& reason) {
    m_out.Text(kRefusalRecord, reason);
    return std::nullopt;
  }

  std::string m_folder;
  RecordWriter m_out;
  std::unique_ptr<zip_t, ZipDiscard> m_zip;
  std::string m_openFailure;
  std::uint64_t m_unpacked = 0;
};

}  // namespace

std::string UnpackedPath(const std::string& folder, std::uint64_t number) {
  return folder + "/" + std::to_string(number);
}

int UnpackEpub(const std::string& path, const std::string& folder, int fd) {
  return Unpacking(path, folder, fd).Run();
}

}  // namespace pack::epub
