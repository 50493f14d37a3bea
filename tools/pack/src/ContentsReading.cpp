// The contents files of EPUBs and compiled help files, read into contents
// lines, and the contents page an import adds.
#include <algorithm>
#include <map>
#include <set>
#include <optional>

#include "ChmWalk.h"
#include "ImportXml.h"
#include "pack/ContentsPage.h"
#include "pack/ImportPaths.h"
#include "pack/PackError.h"

namespace pack {

namespace {

using namespace importxml;

bool IsElement(const xmlNode* node, const char* name) {
  return node && node->type == XML_ELEMENT_NODE && SameName(Name(node->name), name);
}

bool IsList(const xmlNode* node) { return IsElement(node, "ul") || IsElement(node, "ol"); }

// Where the references of a contents file are read from: the file's entry
// name, and the help file whose "help.chm::/page.htm" form names a page of
// the book (empty for other sources, where such a form leads outside).
struct Origin {
  const std::string& fileName;
  const std::string& helpFile;
};

// "a/b.htm#sec" from a reference written in the origin's file; empty for
// one that leads outside the book.
std::string Target(const Origin& origin, const std::string& reference) {
  const std::string written = CollapseSpaces(reference);
  const std::size_t anchor = written.find('#');
  const std::string rest = anchor == std::string::npos ? "" : written.substr(anchor);
  const std::string path = written.substr(0, std::min(written.find('?'), anchor));
  if (path.empty()) return rest.empty() ? "" : origin.fileName + rest;
  const std::optional<std::string> entry = chm::LocalEntry(origin.fileName, path, origin.helpFile);
  return entry ? *entry + rest : "";
}

// The title and target of a list item from its nodes, first onwards: its
// sitemap object's Name and Local, or its first link or span.
void ReadLabel(const Origin& origin, xmlNode* first, ContentsLine& line) {
  for (xmlNode* child = first; child; child = child->next) {
    if (IsElement(child, "object")) {
      for (xmlNode* param = child->children; param; param = param->next) {
        if (!IsElement(param, "param")) continue;
        const std::string name = Attribute(param, "name");
        if (SameName(name, "name") && line.title.empty()) line.title = CollapseSpaces(Attribute(param, "value"));
        if (SameName(name, "local") && line.target.empty()) line.target = Target(origin, Attribute(param, "value"));
      }
      return;
    }
    if (IsElement(child, "a")) {
      line.title = CollapseSpaces(NodeText(child));
      line.target = Target(origin, Attribute(child, "href"));
      return;
    }
    if (IsElement(child, "span")) {
      line.title = CollapseSpaces(NodeText(child));
      return;
    }
  }
}

// A list's items; a list written right inside a list (as help files write
// their sitemaps) belongs to the item before it.
std::vector<ContentsLine> ReadList(const Origin& origin, xmlNode* list) {
  std::vector<ContentsLine> lines;
  for (xmlNode* child = list->children; child; child = child->next) {
    if (IsElement(child, "li")) {
      ContentsLine line;
      ReadLabel(origin, child->children, line);
      for (xmlNode* inner = child->children; inner; inner = inner->next) {
        if (!IsList(inner)) continue;
        std::vector<ContentsLine> below = ReadList(origin, inner);
        line.below.insert(line.below.end(), below.begin(), below.end());
      }
      if (!line.title.empty() || !line.target.empty() || !line.below.empty()) lines.push_back(std::move(line));
    } else if (IsList(child)) {
      std::vector<ContentsLine> below = ReadList(origin, child);
      if (lines.empty())
        lines.insert(lines.end(), below.begin(), below.end());
      else
        lines.back().below.insert(lines.back().below.end(), below.begin(), below.end());
    } else if (IsElement(child, "object")) {
      // An item whose <li> the parser did not keep.
      ContentsLine line;
      ReadLabel(origin, child, line);
      if (!line.title.empty() || !line.target.empty()) lines.push_back(std::move(line));
    }
  }
  return lines;
}

xmlNode* FirstElement(xmlNode* node, const std::function<bool(xmlNode*)>& wanted) {
  xmlNode* found = nullptr;
  ForEachElement(node, [&](xmlNode* element) {
    if (!found && wanted(element)) found = element;
  });
  return found;
}

bool IsTocNav(xmlNode* element) {
  if (!IsElement(element, "nav")) return false;
  for (const xmlAttr* attr = element->properties; attr; attr = attr->next) {
    const std::string_view name = Name(attr->name);
    if ((SameName(name, "type") || SameName(name, "epub:type")) &&
        NodeText(reinterpret_cast<const xmlNode*>(attr)).find("toc") != std::string::npos)
      return true;
  }
  return false;
}

// Every list at the top of node, outside other lists, in document order.
void TopLists(xmlNode* node, std::vector<xmlNode*>& lists) {
  for (xmlNode* child = node; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    if (IsList(child))
      lists.push_back(child);
    else
      TopLists(child->children, lists);
  }
}

std::vector<ContentsLine> ReadNavPoints(const Origin& origin, xmlNode* parent) {
  std::vector<ContentsLine> lines;
  for (xmlNode* child = parent->children; child; child = child->next) {
    if (!IsElement(child, "navpoint")) continue;
    ContentsLine line;
    for (xmlNode* part = child->children; part; part = part->next) {
      if (IsElement(part, "navlabel") && line.title.empty()) line.title = CollapseSpaces(NodeText(part));
      if (IsElement(part, "content") && line.target.empty()) line.target = Target(origin, Attribute(part, "src"));
    }
    line.below = ReadNavPoints(origin, child);
    lines.push_back(std::move(line));
  }
  return lines;
}

const ImportedFile* FindFile(const std::vector<ImportedFile>& files, const std::string& name) {
  for (const ImportedFile& file : files)
    if (AsciiUpper(file.name) == AsciiUpper(name)) return &file;
  return nullptr;
}

bool HasExtension(const std::string& name, const char* extension) {
  const std::string upper = AsciiUpper(name);
  const std::string wanted = AsciiUpper(extension);
  return upper.size() > wanted.size() && upper.compare(upper.size() - wanted.size(), wanted.size(), wanted) == 0;
}

// The contents file the source names; a help file that names none may
// still hold one, its first .hhc file.
const ImportedFile* ContentsFile(const std::vector<ImportedFile>& files, const std::string& named, bool epub) {
  if (const ImportedFile* file = named.empty() ? nullptr : FindFile(files, named)) return file;
  if (epub) return nullptr;
  for (const ImportedFile& file : files)
    if (HasExtension(file.name, ".hhc")) return &file;
  return nullptr;
}

}  // namespace

std::vector<ContentsLine> ReadContentsFile(const std::string& fileName, const std::string& text,
                                           const std::string& helpFile) {
  const Origin origin{fileName, helpFile};
  DocPtr doc = ParseXml(text);
  if (!doc) doc = ParseHtml(text);
  if (!doc) return {};
  xmlNode* root = xmlDocGetRootElement(doc.get());
  if (IsElement(root, "ncx")) {
    xmlNode* navMap = FirstElement(root, [](xmlNode* element) { return IsElement(element, "navmap"); });
    return navMap ? ReadNavPoints(origin, navMap) : std::vector<ContentsLine>();
  }
  xmlNode* nav = FirstElement(root, IsTocNav);
  if (!nav) nav = FirstElement(root, [](xmlNode* element) { return IsElement(element, "nav"); });
  std::vector<xmlNode*> lists;
  TopLists(nav ? nav->children : root, lists);
  std::vector<ContentsLine> lines;
  for (xmlNode* list : lists) {
    std::vector<ContentsLine> read = ReadList(origin, list);
    lines.insert(lines.end(), read.begin(), read.end());
  }
  return lines;
}

std::vector<std::string> LinkedStyleSheets(const std::string& pageName, const std::string& page) {
  std::vector<std::string> sheets;
  DocPtr doc = ParseXml(page);
  if (!doc) doc = ParseHtml(page);
  if (!doc) return sheets;
  ForEachElement(xmlDocGetRootElement(doc.get()), [&](xmlNode* element) {
    if (!IsElement(element, "link")) return;
    const std::string rel = Attribute(element, "rel");
    if (!HasWord(rel, "STYLESHEET") || HasWord(rel, "ALTERNATE")) return;
    const std::string target = Target(Origin{pageName, ""}, Attribute(element, "href"));
    if (!target.empty() && target.find('#') == std::string::npos) sheets.push_back(target);
  });
  return sheets;
}

// A line whose target the book does not hold keeps its title, unlinked.
void UnlinkMissing(std::vector<ContentsLine>& lines, const std::set<std::string>& held) {
  for (ContentsLine& line : lines) {
    if (!line.target.empty() && !held.count(AsciiUpper(line.target.substr(0, line.target.find('#')))))
      line.target.clear();
    UnlinkMissing(line.below, held);
  }
}

void AddContentsPage(ImportedBook& book, bool epub, const std::function<void(const std::string&)>& note) {
  const ImportedFile* source = ContentsFile(book.files, book.contentsFile, epub);
  if (!source) return;
  std::vector<ContentsLine> contents;
  try {
    contents = ReadContentsFile(source->name, source->content, book.helpFile);
  } catch (const PackError& error) {
    throw PackError(source->name + ": " + error.what());
  }
  if (contents.empty()) return;
  std::set<std::string> held;
  for (const ImportedFile& file : book.files) held.insert(AsciiUpper(file.name));
  UnlinkMissing(contents, held);
  std::vector<std::string> names;
  for (const ImportedFile& file : book.files) names.push_back(file.name);
  const std::string pageName = FreeContentsPageName(names);
  std::vector<std::string> sheets;
  if (!book.pageList.empty()) {
    if (const ImportedFile* home = FindFile(book.files, book.pageList.front()))
      sheets = LinkedStyleSheets(home->name, home->content);
  }
  const std::string sourceName = source->name;
  const std::string title = book.title.empty() ? "Contents" : book.title;
  book.files.push_back({pageName, ContentsPageHtml(pageName, title, contents, sheets)});
  book.pageList.insert(book.pageList.begin(), pageName);
  note("the contents page " + pageName + " is made from " + sourceName + " (" +
       std::to_string(CountLines(contents)) + " lines) and comes first in the page list");
}

}  // namespace pack
