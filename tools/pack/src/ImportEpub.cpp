#include "pack/ImportEpub.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "ChildRecords.h"
#include "ConfinedChild.h"
#include "EpubUnpacking.h"
#include "ImportLimits.h"
#include "ImportXml.h"
#include "ScratchFolder.h"
#include "archive/EntryLimits.h"
#include "pack/FileIo.h"
#include "pack/ImportMarkup.h"
#include "pack/ImportPaths.h"
#include "pack/PackError.h"

namespace pack {

namespace {

using namespace importxml;
namespace fs = std::filesystem;

// A longer entry name is no answer of the unpacking.
constexpr std::uint64_t kLongestName = std::uint64_t{1} << 16;

// The importer reads a page, style sheet or XML file whole and parses it,
// which takes a few times its size: a larger one is refused unread.
constexpr std::uint64_t kLargestReadFile = std::uint64_t{64} << 20;

// Whether the importer reads and may rewrite the file: pages, style sheets
// and the XML files that describe the book. Everything else (pictures,
// media, fonts) stays unpacked until the book's writer takes it.
bool IsReadFile(const std::string& name) {
  const std::string upper = AsciiUpper(name);
  for (const char* extension : {".HTM", ".HTML", ".XHTML", ".XHT", ".CSS", ".OPF", ".NCX", ".XML"})
    if (upper.ends_with(extension)) return true;
  return false;
}

// The files a confined child unpacked, as its records name them.
class UnpackedFiles : public RecordReader {
 public:
  UnpackedFiles(ConfinedChild& child, const std::string& path, std::shared_ptr<const ScratchFolder> folder)
      : RecordReader(child, "its unpacking gave a malformed answer"), m_path(path), m_folder(std::move(folder)) {}

  std::vector<ImportedFile> Read() {
    std::vector<ImportedFile> files;
    std::uint64_t unpacked = 0;
    char kind = 0;
    while (NextKind(kind)) {
      const std::string text = Text(kLongestName);
      if (kind == epub::kProgressRecord) continue;
      if (kind == epub::kRefusalRecord) throw PackError(m_path + ": " + text);
      if (kind != epub::kFileRecord) Malformed();
      const std::uint64_t size = Length();
      if (size > SimExe::kLargestEntrySize || size > kMostUnpackedBytes - unpacked) Malformed();
      unpacked += size;
      const std::string file = epub::UnpackedPath(m_folder->Path(), files.size());
      // The child wrote the file; its size is checked before any memory is set aside for it.
      std::error_code error;
      if (fs::file_size(file, error) != size || error) Malformed();
      if (IsReadFile(text)) {
        if (size > kLargestReadFile) {
          throw PackError(m_path + ": " + text + " is " + std::to_string(size) + " bytes, more than the " +
                          std::to_string(kLargestReadFile >> 20) +
                          " MiB the importer reads of a page, style sheet or XML file");
        }
        files.push_back({text, ReadFileBytes(file), std::nullopt});
        fs::remove(file, error);
      } else {
        files.push_back({text, "", UnpackedContent{file, size, m_folder}});
      }
    }
    const std::string ending = m_child.Finish();
    if (!ending.empty()) Invalid(ending);
    return files;
  }

 private:
  std::string WhyEnded() override {
    const std::string ending = m_child.Finish();
    return ending.empty() ? "its unpacking's answer ends early" : ending;
  }

  PackError Fault(const std::string& reason) const override {
    return PackError(m_path + ": not a valid EPUB file (" + reason + ")");
  }

  std::string m_path;
  std::shared_ptr<const ScratchFolder> m_folder;
};

// libzip reads the file in a confined child, which unpacks it into a
// private folder beside the book being built: a damaged zip can crash it
// or send it into a loop without taking the builder down, and no entry is
// ever whole in the builder's memory unless the importer reads it.
std::vector<ImportedFile> UnpackConfined(const std::string& path, const std::string& besidePath) {
  auto folder = std::make_shared<const ScratchFolder>(besidePath);
  const std::string into = folder->Path();
  ConfinedChild child([&path, &into](int fd) { return epub::UnpackEpub(path, into, fd); }, ConfinedLimits{});
  return UnpackedFiles(child, path, folder).Read();
}

// The document parsed, or a refusal naming the EPUB and the document.
DocPtr ParseDocument(const std::string& text, const std::string& epub, const std::string& name) {
  try {
    return ParseXml(text);
  } catch (const PackError& error) {
    throw PackError(epub + ": " + name + ": " + error.what());
  }
}

bool IsHtmlPage(const std::string& name) {
  const std::string upper = AsciiUpper(name);
  return upper.ends_with(".HTM") || upper.ends_with(".HTML");
}

// Compares names exactly, case included, and answers with a pointer into files, valid only while
// that vector is left alone.
const ImportedFile* FindFile(const std::vector<ImportedFile>& files, const std::string& name) {
  for (const ImportedFile& file : files)
    if (file.name == name) return &file;
  return nullptr;
}

// The package document's path, from META-INF/container.xml.
std::string PackagePath(const std::vector<ImportedFile>& files, const std::string& epub) {
  const ImportedFile* container = FindFile(files, "META-INF/container.xml");
  if (!container) throw PackError(epub + ": not an EPUB: META-INF/container.xml is missing");
  const DocPtr doc = ParseDocument(container->content, epub, container->name);
  if (!doc) throw PackError(epub + ": META-INF/container.xml is not well-formed XML");
  std::string path;
  ForEachElement(xmlDocGetRootElement(doc.get()), [&](xmlNode* element) {
    if (path.empty() && SameName(Name(element->name), "rootfile")) path = Attribute(element, "full-path");
  });
  if (path.empty()) throw PackError(epub + ": META-INF/container.xml names no package document");
  return path;
}

void ReadPackage(const std::string& packageName, const std::string& text, const std::string& epub,
                 ImportedBook& book) {
  const DocPtr doc = ParseDocument(text, epub, packageName);
  if (!doc) throw PackError(epub + ": " + packageName + " is not well-formed XML");
  std::map<std::string, std::string> manifest;  // item id to entry name
  std::vector<std::string> spine;               // item ids
  std::vector<std::string> creators;
  // The contents: the navigation document, else the NCX the spine names,
  // else the first NCX.
  std::string nav;
  std::string ncx;
  std::string spineToc;
  ForEachElement(xmlDocGetRootElement(doc.get()), [&](xmlNode* element) {
    const std::string_view name = Name(element->name);
    if (SameName(name, "title") && book.title.empty()) {
      book.title = CollapseSpaces(NodeText(element));
    } else if (SameName(name, "creator")) {
      const std::string creator = CollapseSpaces(NodeText(element));
      if (!creator.empty()) creators.push_back(creator);
    } else if (SameName(name, "item")) {
      // An item may point into its file ("notes.xhtml#n1"): the page is the file.
      const std::string href = Attribute(element, "href");
      const std::optional<std::string> entry =
          ResolveEntryPath(packageName, PercentDecode(href.substr(0, href.find_first_of("?#"))));
      if (!entry) return;
      manifest.emplace(Attribute(element, "id"), *entry);
      if (nav.empty() && HasWord(Attribute(element, "properties"), "NAV")) nav = *entry;
      if (ncx.empty() && Attribute(element, "media-type") == "application/x-dtbncx+xml") ncx = *entry;
    } else if (SameName(name, "spine")) {
      spineToc = Attribute(element, "toc");
    } else if (SameName(name, "itemref") && Attribute(element, "linear") != "no") {
      spine.push_back(Attribute(element, "idref"));
    }
  });
  for (const std::string& creator : creators) book.author += (book.author.empty() ? "" : ", ") + creator;
  // A file that several spine items point into is one page, in the place
  // of its first item.
  std::set<std::string> listed;
  for (const std::string& id : spine) {
    const auto item = manifest.find(id);
    if (item != manifest.end() && listed.insert(AsciiUpper(item->second)).second)
      book.pageList.push_back(item->second);
  }
  if (book.pageList.empty()) throw PackError(epub + ": the spine of " + packageName + " names no page");
  if (const auto toc = manifest.find(spineToc); nav.empty() && toc != manifest.end()) nav = toc->second;
  book.contentsFile = nav.empty() ? ncx : nav;
}

}  // namespace

ImportedBook ReadEpub(const std::string& path, const std::string& besidePath,
                      const std::function<void(const std::string&)>& skipped) {
  std::vector<ImportedFile> files = UnpackConfined(path, besidePath);
  ImportedBook book;
  const std::string packageName = PackagePath(files, path);
  const ImportedFile* package = FindFile(files, packageName);
  if (!package) throw PackError(path + ": the package document " + packageName + " is missing");
  ReadPackage(packageName, package->content, path, book);
  for (ImportedFile& file : files) {
    const std::optional<std::string> name = SafeEntryName(file.name);
    if (!name) {
      skipped(path + ": skipping " + file.name + ", a path that leads out of the book's folder");
      continue;
    }
    // An HTML page in XML syntax is written out as HTML, as its entry is
    // served; left as it is, folder mode would show it with XML's rules.
    if (IsHtmlPage(*name) && IsXmlSyntaxPage(file.content)) {
      try {
        file.content = XhtmlPageToHtml(file.content, [](const std::string&) { return std::nullopt; });
      } catch (const PackError& error) {
        throw PackError(path + ": " + *name + ": " + error.what());
      }
    }
    book.files.push_back({*name, std::move(file.content), std::move(file.unpacked)});
  }
  // A spine item the EPUB does not hold would be a page list line that
  // leads nowhere.
  std::set<std::string> held;
  for (const ImportedFile& file : book.files) held.insert(AsciiUpper(file.name));
  if (!held.count(AsciiUpper(book.contentsFile))) book.contentsFile.clear();
  std::vector<std::string> pages;
  for (const std::string& page : book.pageList) {
    if (held.count(AsciiUpper(page)))
      pages.push_back(page);
    else
      skipped(path + ": the spine names " + page +
              ", which the EPUB does not hold; it is left out of the page list");
  }
  if (pages.empty()) throw PackError(path + ": no page the spine names is in the EPUB");
  book.pageList = std::move(pages);
  return book;
}

}  // namespace pack
