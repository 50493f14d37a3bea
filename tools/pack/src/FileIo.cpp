/*
 * Reads files whole or in slices, and replaces a file only once its new content is complete.
 * ReplacementFile gathers bytes in a buffer, writes them to a temporary file beside the target and
 * renames that over the target in Commit; without a Commit the destructor removes it. A filled
 * m_file means the temporary is still owned, so it is emptied after the rename or a failure, and
 * nothing may be appended from then on.
 */
#include "pack/FileIo.h"

#include "SystemFile.h"
#include "pack/PackError.h"
#include "platform/system/Files.h"

namespace pack {

using systemfile::Failure;

std::string ReadFileBytes(const std::string& path) {
  try {
    systemfile::File file = systemfile::File::OpenToRead(path);
    // Read straight into a string of the file's size, so that a large
    // picture is held once; a file that grew meanwhile is appended to.
    std::string bytes(static_cast<std::size_t>(file.Size()), '\0');
    // done counts the bytes filled so far. For a 10-byte file read in one go, the next reading
    // goes to overflow, gives 0 and ends the loop.
    std::size_t done = 0;
    char overflow[65536];
    for (;;) {
      const bool full = done == bytes.size();
      const std::size_t got = full ? file.Read(overflow, sizeof overflow) : file.Read(bytes.data() + done, bytes.size() - done);
      if (got == 0) break;
      if (full) bytes.append(overflow, got);
      done += got;
    }
    // A file that shrank meanwhile gives less than its first size; the unfilled zeros are cut off
    // here.
    bytes.resize(done);
    return bytes;
  } catch (const Failure& failure) {
    throw PackError("cannot read " + path + ": " + failure.reason);
  }
}

namespace {

constexpr std::size_t kWriteBuffer = 1 << 20;
constexpr std::size_t kReadSlice = 1 << 20;

class FileSlices : public archive::ContentReader {
 public:
  explicit FileSlices(std::string path) : m_path(std::move(path)) {
    try {
      m_file = systemfile::File::OpenToRead(m_path);
    } catch (const Failure& failure) {
      throw PackError("cannot read " + m_path + ": " + failure.reason);
    }
  }

  bool Read(std::string& slice) override {
    slice.resize(kReadSlice);
    try {
      // One reading may give less than a full slice, so only an empty slice means the end.
      slice.resize(m_file.Read(slice.data(), slice.size()));
    } catch (const Failure& failure) {
      throw PackError("cannot read " + m_path + ": " + failure.reason);
    }
    return !slice.empty();
  }

 private:
  std::string m_path;
  systemfile::File m_file;
};

}  // namespace

std::unique_ptr<archive::ContentReader> OpenFileSlices(const std::string& path) {
  return std::make_unique<FileSlices>(path);
}

struct ReplacementFile::Open {
  systemfile::File file;
};

ReplacementFile::ReplacementFile(std::string path, bool program) : m_path(std::move(path)) {
  try {
    m_file = std::make_unique<Open>(Open{systemfile::File::CreateTemporaryBeside(m_path, program, m_tempPath)});
  } catch (const Failure& failure) {
    throw PackError("cannot create " + m_path + ": " + failure.reason);
  }
  m_buffer.reserve(kWriteBuffer);
}

ReplacementFile::~ReplacementFile() {
  if (m_file) {
    m_file.reset();
    platform::system::RemoveFile(m_tempPath);
  }
}

// Always throws. With m_file emptied first, the destructor does not try to remove the temporary
// again.
void ReplacementFile::Fail(const std::string& what, const std::string& reason) {
  m_file.reset();
  platform::system::RemoveFile(m_tempPath);
  throw PackError(what + " " + m_path + ": " + reason);
}

void ReplacementFile::Flush() {
  try {
    m_file->file.Write(m_buffer);
  } catch (const Failure& failure) {
    Fail("cannot write", failure.reason);
  }
  m_buffer.clear();
}

void ReplacementFile::Append(std::string_view bytes) {
  // Flushing first keeps the bytes in order when a large piece goes straight to the file below.
  // With 1000000 bytes held and 100000 new ones, the sum passes 1048576, so the held ones go out
  // first.
  if (m_buffer.size() + bytes.size() > kWriteBuffer) Flush();
  if (bytes.size() >= kWriteBuffer) {
    try {
      m_file->file.Write(bytes);
    } catch (const Failure& failure) {
      Fail("cannot write", failure.reason);
    }
    return;
  }
  m_buffer.append(bytes);
}

void ReplacementFile::Truncate(std::uint64_t size) {
  // Bytes still in the buffer count towards the size, so they must reach the file before it is
  // cut.
  Flush();
  try {
    m_file->file.Resize(size);
  } catch (const Failure& failure) {
    Fail("cannot write", failure.reason);
  }
}

void ReplacementFile::Commit() {
  Flush();
  try {
    // Synced before the rename, so that the target's name does not pass to data still on its way
    // to the disk.
    m_file->file.Sync();
    m_file->file.Close();
  } catch (const Failure& failure) {
    Fail("cannot write", failure.reason);
  }
  try {
    systemfile::RenameOver(m_tempPath, m_path);
  } catch (const Failure& failure) {
    Fail("cannot create", failure.reason);
  }
  m_file.reset();
}

void CreateNewFile(const std::string& path, const std::string& bytes) {
  systemfile::File file;
  try {
    file = systemfile::File::CreateNew(path, false);
  } catch (const Failure& failure) {
    throw PackError(failure.exists ? path + ": already exists; it is left as it is"
                                   : "cannot create " + path + ": " + failure.reason);
  }
  try {
    file.Write(bytes);
    file.Close();
  } catch (const Failure& failure) {
    throw PackError("cannot write " + path + ": " + failure.reason);
  }
}

}  // namespace pack
