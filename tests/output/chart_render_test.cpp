#include "output/chart_render.hpp"

#include <gtest/gtest.h>


#include "output/month_fixture.hpp"
#include "output/output_test_util.hpp"
#include "output/shift_svg.hpp"
#include "text/text_pattern.hpp"

namespace harvo::output {
namespace {

using namespace testing;

constexpr const char* kParseFailed = "シフト表を組み立てられませんでした。もう一度お試しください。";

std::pair<std::uint32_t, std::uint32_t> png_size(const std::string& png) {
  auto be32 = [&](std::size_t at) {
    return (std::uint32_t(std::uint8_t(png[at])) << 24) | (std::uint32_t(std::uint8_t(png[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(png[at + 2])) << 8) | std::uint32_t(std::uint8_t(png[at + 3]));
  };
  if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
  return {be32(16), be32(20)};
}

model::PlanInput five_staff_month() {
  SmallMonth m = small_month();
  add_staff(m.plan, 14, "佐藤");
  add_staff(m.plan, 15, "鈴木");
  return m.plan;
}

TEST(ChartRender, PngSizes) {
  SmallMonth m = small_month();
  model::PlanInput five = five_staff_month();
  struct Case {
    std::string svg;
    float scale;
    std::uint32_t w, h;
  } cases[] = {
      {render_shift_svg(m.plan, m.rows, m.store, false), 0.8f, 898, 635},   // the preview
      {render_shift_svg(five, m.rows, m.store, true), 2.0f, 2246, 1000},    // the export, picture mode
      {render_shift_svg(five, m.rows, m.store, false), 2.0f, 2246, 1588},
      {"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"/>", 0.01f, 1, 1},  // at least 1
  };
  for (const Case& c : cases) {
    auto png = svg_to_png(c.svg, c.scale);
    ASSERT_TRUE(png) << png.error();
    EXPECT_EQ(png_size(*png), std::make_pair(c.w, c.h));
  }
  auto preview = svg_to_png(cases[0].svg, 0.8f);
  write_file(artefact_dir() / "preview.png", *preview);
  write_file(artefact_dir() / "export.png", *svg_to_png(cases[1].svg, 2.0f));
}

TEST(ChartRender, RefusesWhatIsNotSvgAndPicturesTooLarge) {
  for (std::string bad : {"", "not svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><text>\x01</text></svg>"}) {
    EXPECT_EQ(svg_to_png(bad, 1.0f).error(), kParseFailed);
    EXPECT_EQ(svg_to_pdf(bad).error(), kParseFailed);
  }
  std::string huge = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1123\" height=\"794\"/>";
  EXPECT_EQ(svg_to_png(huge, 1000.0f).error(), "画像を作れませんでした");
}

// The fonts embedded in a PDF, by `pdffonts`: name and whether embedded.
std::vector<std::pair<std::string, std::string>> embedded_fonts(const std::filesystem::path& pdf) {
  std::string out = run("pdffonts '" + pdf.string() + "'");
  std::vector<std::pair<std::string, std::string>> fonts;
  std::istringstream lines(out);
  std::string line;
  int n = 0;
  while (std::getline(lines, line)) {
    if (++n <= 2) continue;
    std::istringstream cols(line);
    std::string name, type, enc_or_more;
    cols >> name;
    // Columns after the name: type (one or two words), encoding, emb, sub, uni, object, id.
    std::vector<std::string> rest;
    std::string w;
    while (cols >> w) rest.push_back(w);
    if (rest.size() >= 5) fonts.push_back({name, rest[rest.size() - 5]});
  }
  return fonts;
}

// Only our two faces, both embedded, whatever the text names as its family.
TEST(ChartRender, PdfEmbedsOnlyOurFaces) {
  SmallMonth m = small_month();
  std::string svg = render_shift_svg(m.plan, m.rows, m.store, false);
  // Text without a family and with a family the program does not have is drawn in ours too.
  svg.insert(svg.size() - 6,
             "<text x=\"600\" y=\"60\">家族名なし</text><text x=\"800\" y=\"60\" font-family=\"serif\">明朝体</text>");
  auto pdf = svg_to_pdf(svg);
  ASSERT_TRUE(pdf) << pdf.error();
  TempDir dir;
  write_file(dir.path() / "chart.pdf", *pdf);
  write_file(artefact_dir() / "chart.pdf", *pdf);
  // The page as a person sees it, kept beside the PDF.
  run("pdftoppm -r 72 -png -singlefile '" + (dir.path() / "chart.pdf").string() + "' '" +
      (artefact_dir() / "chart-page").string() + "'");
  auto fonts = embedded_fonts(dir.path() / "chart.pdf");
  std::set<std::string> faces;
  for (auto& [name, emb] : fonts) {
    EXPECT_EQ(emb, "yes") << name;
    // Without the subset's tag before the face's name.
    const auto tag = harvo::testing::Pattern("^[A-Z]{6}\\+").search(name);
    faces.insert(tag ? name.substr((*tag)[0].size()) : name);
  }
  EXPECT_EQ(faces, (std::set<std::string>{"NotoSansJP-Regular", "NotoSansJP-Bold"}));
  // The page is the chart's size at 96 units per inch.
  EXPECT_NE(run("pdfinfo '" + (dir.path() / "chart.pdf").string() + "'").find("842.25 x 595.5 pts"),
            std::string::npos);
  // The Japanese text is there as text.
  std::string text = run("pdftotext '" + (dir.path() / "chart.pdf").string() + "' -");
  for (const char* word : {"2026年4月", "シフト表", "駅前店 & カフェ", "山田 花子さん", "出る人数", "家族名なし", "明朝体"}) {
    EXPECT_NE(text.find(word), std::string::npos) << word;
  }
}

TEST(ChartRender, TallChartGivesTallPdfPage) {
  model::PlanInput plan = month(2026, 4);
  for (int i = 0; i < 80; ++i) add_staff(plan, i + 1, "x");
  std::string svg = render_shift_svg(plan, {}, "", false);
  auto pdf = svg_to_pdf(svg);
  ASSERT_TRUE(pdf);
  TempDir dir;
  write_file(dir.path() / "tall.pdf", *pdf);
  // 80 rows of 11 units: 118 + 82 × 11 + 44 + 16 = 1080 units = 810 points.
  EXPECT_NE(run("pdfinfo '" + (dir.path() / "tall.pdf").string() + "'").find("x 810 pts"), std::string::npos);
}

// The joined document: catalog 1, page tree 2, pages 3.., then per page its converted objects
// followed by its content stream; in the file each page object, its content, its objects.
TEST(ChartRender, JoinedPdfObjectLayout) {
  SmallMonth m = small_month();
  std::vector<std::string> pages{render_shift_svg(m.plan, m.rows, m.store, false),
                                 render_shift_svg(five_staff_month(), m.rows, "", true),
                                 render_shift_svg(m.plan, {}, "三枚目", false)};
  auto pdf = render_shift_pdf(pages);
  ASSERT_TRUE(pdf) << pdf.error();
  TempDir dir;
  auto path = dir.path() / "joined.pdf";
  write_file(path, *pdf);
  write_file(artefact_dir() / "joined.pdf", *pdf);
  int status = 0;
  std::string check = run("qpdf --check '" + path.string() + "' 2>&1", &status);
  EXPECT_EQ(status, 0) << check;
  EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;

  auto obj = [&](int n) { return run("qpdf --show-object=" + std::to_string(n) + " '" + path.string() + "' 2>&1"); };
  EXPECT_EQ(obj(1), "<< /Pages 2 0 R /Type /Catalog >>\n");
  EXPECT_EQ(obj(2), "<< /Count 3 /Kids [ 3 0 R 4 0 R 5 0 R ] /Type /Pages >>\n");
  // Each page: A4 landscape, one form named Shift; its content stream comes right after its
  // converted objects, whose first number is the form.
  int next = 6;
  for (int page = 3; page <= 5; ++page) {
    std::string p = obj(page);
    const auto mt = harvo::testing::Pattern(
                        "/Contents ([0-9]+) 0 R /MediaBox \\[ 0 0 842\\.25 595\\.5 \\] /Parent 2 0 R "
                        "/Resources << /XObject << /Shift ([0-9]+) 0 R >> >> /Type /Page")
                        .search(p);
    ASSERT_TRUE(mt) << p;
    int content = std::stoi((*mt)[1]);
    int form = std::stoi((*mt)[2]);
    EXPECT_EQ(form, next);
    EXPECT_GT(content, form);
    std::string data = run("qpdf --show-object=" + std::to_string(content) + " --raw-stream-data '" +
                           path.string() + "'");
    EXPECT_EQ(data, "842.25 0 0 595.5 0 0 cm\n/Shift Do");
    std::string f = obj(form);
    EXPECT_NE(f.find("/Subtype /Form"), std::string::npos) << f;
    next = content + 1;
  }
  // In the file: page object, its content stream, then its converted objects.
  std::vector<std::pair<std::size_t, int>> at;
  for (const auto& header : harvo::testing::Pattern("([0-9]+) 0 obj\n").search_all(*pdf)) {
    at.push_back({header.position, std::stoi(header[1])});
  }
  ASSERT_GE(at.size(), 3u);
  EXPECT_EQ(at[0].second, 1);
  EXPECT_EQ(at[1].second, 2);
  EXPECT_EQ(at[2].second, 3);
  // The page text renders: every page shows its title.
  std::string text = run("pdftotext '" + path.string() + "' -");
  EXPECT_NE(text.find("三枚目"), std::string::npos);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 3);
  std::string fonts = run("pdffonts '" + path.string() + "'");
  EXPECT_EQ(fonts.find("DejaVu"), std::string::npos) << fonts;
}

TEST(ChartRender, JoinedPdfEdges) {
  auto empty = render_shift_pdf({});
  ASSERT_TRUE(empty);
  TempDir dir;
  write_file(dir.path() / "empty.pdf", *empty);
  EXPECT_EQ(run("qpdf --show-object=2 '" + (dir.path() / "empty.pdf").string() + "'"),
            "<< /Count 0 /Kids [ ] /Type /Pages >>\n");
  SmallMonth m = small_month();
  std::string good = render_shift_svg(m.plan, m.rows, m.store, false);
  EXPECT_EQ(render_shift_pdf({good, good, "not svg"}).error(), kParseFailed);
}

}  // namespace
}  // namespace harvo::output
