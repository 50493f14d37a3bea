#include "pack/ImportEpub.h"

#include <zip.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "ImportXml.h"
#include "pack/ImportMarkup.h"
#include "pack/ImportPaths.h"
#include "pack/PackError.h"

namespace pack {

namespace {

using namespace importxml;

// The whole book is held in memory; an archive that unpacks to more than
// this is refused rather than let run the machine out of memory.
constexpr zip_uint64_t kMaxUnpackedBytes = zip_uint64_t{1} << 31;
// The reader refuses an entry larger than this, so no larger file is
// taken: its stated size is checked before any memory is set aside for it.
constexpr zip_uint64_t kLargestEntry = zip_uint64_t{1} << 30;

struct ZipDiscard {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipDiscard>;

struct ZipFileClose {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

class EpubArchive {
 public:
  explicit EpubArchive(const std::string& path) : m_path(path) {
    int error = 0;
    m_zip.reset(zip_open(path.c_str(), ZIP_RDONLY, &error));
    if (!m_zip) {
      zip_error_t reason;
      zip_error_init_with_code(&reason, error);
      const std::string message = zip_error_strerror(&reason);
      zip_error_fini(&reason);
      throw PackError(path + ": cannot be read as an EPUB (zip) file: " + message);
    }
  }

  // Every file's name and bytes, in the archive's order.
  std::vector<ImportedFile> Files() {
    std::vector<ImportedFile> files;
    const zip_int64_t count = zip_get_num_entries(m_zip.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
      const char* name = zip_get_name(m_zip.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
      if (!name || !*name || std::string(name).back() == '/') continue;
      files.push_back({name, Read(static_cast<zip_uint64_t>(i), name)});
    }
    return files;
  }

 private:
  std::string Read(zip_uint64_t index, const std::string& name) {
    zip_stat_t stat;
    if (zip_stat_index(m_zip.get(), index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) Fail(name);
    if (stat.size > kLargestEntry) {
      throw PackError(m_path + ": " + name + " unpacks to " + std::to_string(stat.size) +
                      " bytes, more than the 1 GiB the reader takes for one entry");
    }
    if (stat.size > kMaxUnpackedBytes - m_unpacked) {
      throw PackError(m_path + ": " + name + " makes the book larger than the 2 GiB a book may unpack to");
    }
    m_unpacked += stat.size;
    std::unique_ptr<zip_file_t, ZipFileClose> file(zip_fopen_index(m_zip.get(), index, 0));
    if (!file) Fail(name);
    std::string bytes(static_cast<std::size_t>(stat.size), '\0');
    zip_uint64_t done = 0;
    while (done < stat.size) {
      const zip_int64_t got = zip_fread(file.get(), bytes.data() + done, stat.size - done);
      if (got <= 0) Fail(name);
      done += static_cast<zip_uint64_t>(got);
    }
    // Reading past the stated size finds a damaged entry, and the checksum
    // is only tested at the end of the data.
    char extra = 0;
    if (zip_fread(file.get(), &extra, 1) != 0) Fail(name);
    return bytes;
  }

  [[noreturn]] void Fail(const std::string& name) {
    throw PackError(m_path + ": " + name + " cannot be unpacked: " + zip_strerror(m_zip.get()));
  }

  std::string m_path;
  ZipPtr m_zip;
  zip_uint64_t m_unpacked = 0;
};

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
      if (entry) manifest.emplace(Attribute(element, "id"), *entry);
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
}

}  // namespace

ImportedBook ReadEpub(const std::string& path, const std::function<void(const std::string&)>& skipped) {
  EpubArchive archive(path);
  std::vector<ImportedFile> files = archive.Files();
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
    book.files.push_back({*name, std::move(file.content)});
  }
  // A spine item the EPUB does not hold would be a page list line that
  // leads nowhere.
  std::set<std::string> held;
  for (const ImportedFile& file : book.files) held.insert(AsciiUpper(file.name));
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
