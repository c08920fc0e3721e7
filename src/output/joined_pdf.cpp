#define POINTERHOLDER_TRANSITION 4
// Several chart pages joined into one PDF. Each page is converted on its own into a one-page PDF,
// its page becomes a form object that draws into the unit square, and the form with everything
// it refers to is copied into the joined document under new object numbers. The joined document
// is written here object by object, so its numbering and order are exactly ours: 1 the catalog,
// 2 the page tree, 3.. the pages, then per page its converted objects and its content stream.

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <cstdio>
#include <deque>
#include <map>

#include "output/chart_render.hpp"

namespace harvo::output {

namespace {

constexpr const char* kJoinFailed = "印刷用PDFを作れませんでした";
constexpr const char* kPageContent = "842.25 0 0 595.5 0 0 cm\n/Shift Do";

using Numbers = std::map<QPDFObjGen, int>;

bool is_page_node(QPDFObjectHandle o) {
  if (!o.isDictionary()) return false;
  QPDFObjectHandle type = o.getKey("/Type");
  return type.isName() && (type.getName() == "/Page" || type.getName() == "/Pages");
}

// Hands out numbers to the objects the form refers to, breadth first from the form itself. Page
// nodes are never followed, and a stream's length is written directly, so neither is copied.
void number_group(QPDFObjectHandle form, Numbers& numbers, int& counter, std::vector<QPDFObjectHandle>& order) {
  std::deque<QPDFObjectHandle> queue{form};
  numbers[form.getObjGen()] = counter++;
  order.push_back(form);
  auto visit = [&](auto& self, QPDFObjectHandle o, bool top) -> void {
    if (!top && o.isIndirect()) {
      if (is_page_node(o) || numbers.contains(o.getObjGen())) return;
      numbers[o.getObjGen()] = counter++;
      order.push_back(o);
      queue.push_back(o);
      return;
    }
    if (o.isArray()) {
      for (auto& item : o.getArrayAsVector()) self(self, item, false);
    } else if (o.isDictionary() || o.isStream()) {
      QPDFObjectHandle dict = o.isStream() ? o.getDict() : o;
      for (auto& key : dict.getKeys()) {
        if (o.isStream() && key == "/Length") continue;
        if (key == "/Parent") continue;
        self(self, dict.getKey(key), false);
      }
    }
  };
  while (!queue.empty()) {
    QPDFObjectHandle o = queue.front();
    queue.pop_front();
    visit(visit, o, true);
  }
}

void write_value(std::string& out, QPDFObjectHandle o, const Numbers& numbers, bool top) {
  if (!top && o.isIndirect()) {
    auto it = numbers.find(o.getObjGen());
    out += it == numbers.end() ? std::string("null") : std::to_string(it->second) + " 0 R";
    return;
  }
  if (o.isArray()) {
    out += '[';
    bool first = true;
    for (auto& item : o.getArrayAsVector()) {
      if (!first) out += ' ';
      first = false;
      write_value(out, item, numbers, false);
    }
    out += ']';
  } else if (o.isDictionary()) {
    out += "<<";
    for (auto& key : o.getKeys()) {
      out += QPDFObjectHandle::newName(key).unparse();
      out += ' ';
      write_value(out, o.getKey(key), numbers, false);
    }
    out += ">>";
  } else {
    out += o.unparse();
  }
}

class Writer {
 public:
  Writer() { out_ = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n"; }

  void object(int number, std::string_view body) {
    offsets_[number] = out_.size();
    out_ += std::to_string(number) + " 0 obj\n";
    out_ += body;
    out_ += "\nendobj\n";
  }
  void stream(int number, std::string dict_body, std::string_view data) {
    std::string body = "<<" + dict_body + "/Length " + std::to_string(data.size()) + ">>\nstream\n";
    body += data;
    body += "\nendstream";
    object(number, body);
  }
  std::string finish(int size) {
    std::size_t xref = out_.size();
    out_ += "xref\n0 " + std::to_string(size) + "\n0000000000 65535 f \n";
    char line[32];
    for (int i = 1; i < size; ++i) {
      auto it = offsets_.find(i);
      if (it == offsets_.end()) {
        out_ += "0000000000 00000 f \n";
      } else {
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", it->second);
        out_ += line;
      }
    }
    out_ += "trailer\n<</Size " + std::to_string(size) + "/Root 1 0 R>>\nstartxref\n" + std::to_string(xref) +
            "\n%%EOF\n";
    return std::move(out_);
  }

 private:
  std::string out_;
  std::map<int, std::size_t> offsets_;
};

}  // namespace

Expected<std::string, std::string> render_shift_pdf(const std::vector<std::string>& pages) {
  const int n = static_cast<int>(pages.size());
  Writer w;
  w.object(1, "<</Type/Catalog/Pages 2 0 R>>");
  std::string kids;
  for (int k = 1; k <= n; ++k) {
    if (k > 1) kids += ' ';
    kids += std::to_string(2 + k) + " 0 R";
  }
  w.object(2, "<</Type/Pages/Kids[" + kids + "]/Count " + std::to_string(n) + ">>");
  int counter = n + 3;

  for (int k = 1; k <= n; ++k) {
    auto tree = parse_shift_svg(pages[k - 1]);
    if (!tree) return std::unexpected(tree.error());
    auto one = detail::tree_to_pdf(*tree);
    if (!one) return std::unexpected(kJoinFailed);
    try {
      QPDF source;
      source.setSuppressWarnings(true);
      source.processMemoryFile("page", one->data(), one->size());
      auto source_pages = QPDFPageDocumentHelper(source).getAllPages();
      if (source_pages.size() != 1) return std::unexpected(kJoinFailed);
      QPDFPageObjectHelper page = source_pages.front();
      QPDFObjectHandle box = page.getMediaBox();
      double pw = box.getArrayItem(2).getNumericValue() - box.getArrayItem(0).getNumericValue();
      double ph = box.getArrayItem(3).getNumericValue() - box.getArrayItem(1).getNumericValue();
      if (!(pw > 0) || !(ph > 0)) return std::unexpected(kJoinFailed);
      QPDFObjectHandle form = page.getFormXObjectForPage();
      // The form draws the page into the unit square; the page's content stretches it to A4.
      form.getDict().replaceKey("/Matrix", QPDFObjectHandle::newFromMatrix(
                                               QPDFObjectHandle::Matrix(1.0 / pw, 0, 0, 1.0 / ph, 0, 0)));

      Numbers numbers;
      std::vector<QPDFObjectHandle> group;
      number_group(form, numbers, counter, group);
      const int form_number = numbers.at(form.getObjGen());
      const int content_number = counter++;

      w.object(2 + k, "<</Type/Page/MediaBox[0 0 842.25 595.5]/Parent 2 0 R/Contents " +
                          std::to_string(content_number) + " 0 R/Resources<</XObject<</Shift " +
                          std::to_string(form_number) + " 0 R>>>>>>");
      w.stream(content_number, "", kPageContent);
      for (QPDFObjectHandle& o : group) {
        const int number = numbers.at(o.getObjGen());
        if (o.isStream()) {
          QPDFObjectHandle dict = o.getDict();
          std::string body;
          for (auto& key : dict.getKeys()) {
            if (key == "/Length") continue;
            body += QPDFObjectHandle::newName(key).unparse();
            body += ' ';
            write_value(body, dict.getKey(key), numbers, false);
          }
          auto data = o.getRawStreamData();
          w.stream(number, body,
                   std::string_view(reinterpret_cast<const char*>(data->getBuffer()), data->getSize()));
        } else {
          std::string body;
          write_value(body, o, numbers, true);
          w.object(number, body);
        }
      }
    } catch (const std::exception&) {
      return std::unexpected(kJoinFailed);
    }
  }
  return w.finish(counter);
}

}  // namespace harvo::output
