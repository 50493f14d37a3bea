#include "pack/BookReading.h"

#include <exception>
#include <vector>

#include "archive/ArchiveWriter.h"
#include "archive/SimExe.h"
#include "pack/FileIo.h"
#include "pack/PackError.h"

namespace pack {

namespace {

void LoadBook(const std::string& bookPath) {
  try {
    SimExe::LoadSelfImageFrom(bookPath);
  } catch (const std::exception& error) {
    throw PackError(error.what());
  }
}

}  // namespace

void ListEntries(const std::string& bookPath, std::ostream& out) {
  LoadBook(bookPath);
  SimExe::ScanEntryNames([&](const std::string& name) { out << name << '\n'; });
}

void CatEntry(const std::string& bookPath, const std::string& name, std::ostream& out) {
  LoadBook(bookPath);
  std::string content;
  try {
    content = SimExe::GetEntry(name);
  } catch (const SimExe::EZDecompressionError& error) {
    throw PackError("cannot read entry " + name + ": " + error.what());
  }
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::size_t CheckEntries(const std::string& bookPath, std::ostream& out) {
  const std::vector<std::string> problems = archive::CheckBook(ReadFileBytes(bookPath));
  for (const std::string& problem : problems) out << problem << '\n';
  if (problems.empty()) {
    LoadBook(bookPath);
    std::size_t entries = 0;
    SimExe::ScanEntryNames([&](const std::string&) { ++entries; });
    out << "ok: " << entries << (entries == 1 ? " entry" : " entries") << " read back correctly\n";
  }
  return problems.size();
}

}  // namespace pack
