import { afterEach, describe, expect, it, vi } from "vitest";
import { printPages } from "../screens/company/output/printPages";
import { printSheet } from "../screens/output/monthOutput";
import { cleanSvg } from "./printSheets";

afterEach(() => {
  window.dispatchEvent(new Event("afterprint"));
  vi.restoreAllMocks();
});

// What a name could turn into if it ever reached a page as markup rather than as text.
const HOSTILE = [
  '<a href="java&#9;script:x()"><text>リンク</text></a>',
  '<a xlink:href=" JaVaScRiPt:x()"><text>リンク</text></a>',
  '<set attributeName="href" to="javascript:x()"/>',
  '<animate attributeName="href" values="javascript:x()"/>',
  "<script>x()</script>",
  '<g onmouseover="x()"><text onclick="x()">リンク</text></g>',
  '<foreignObject><div onclick="x()"><iframe src="javascript:x()"></iframe></div></foreignObject>',
  '<image href="javascript:x()" onerror="x()"/>',
];

describe("cleaning a drawing", () => {
  it("lets drawing through and drops anything that could run", () => {
    const svg =
      '<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10" onload="x()"><script>x()</script>' +
      '<a href="javascript:x()"><text x="1" onclick="x()">山田</text></a><rect width="2" height="2"/></svg>';
    const clean = cleanSvg(svg);
    expect(clean).toContain("山田");
    expect(clean).toContain("<rect");
    expect(clean).not.toMatch(/script|onload|onclick|javascript/);
    expect(cleanSvg("<p>not a page</p>")).toBe("");
  });

  it.each(HOSTILE)("keeps the drawing and nothing that runs of %s", (hostile) => {
    const page =
      '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="1123" height="794">' +
      '<g font-family="Noto Sans JP" fill="#202936"><text x="30" y="42" font-size="24" font-weight="700">山田 花子</text>' +
      '<rect x="1" y="2" width="3" height="4" fill="#fff" stroke="#a7adb5" stroke-width="0.6"/></g>' +
      hostile +
      "</svg>";
    const clean = cleanSvg(page);
    expect(clean).not.toMatch(/x\(\)|<(script|set|animate|foreignObject|div|iframe)\b/i);
    const shown = document.createElement("div");
    shown.innerHTML = clean;
    expect(shown.querySelector("g > text")?.outerHTML).toBe('<text x="30" y="42" font-size="24" font-weight="700">山田 花子</text>');
    expect(shown.querySelector("g > rect")?.getAttributeNames()).toEqual(["x", "y", "width", "height", "fill", "stroke", "stroke-width"]);
  });
});

// A page as the core draws it: a frame, a title with a name, a grid cell and a centred mark.
const chart =
  '<svg xmlns="http://www.w3.org/2000/svg" width="1123" height="794" viewBox="0 0 1123 794">' +
  '<rect width="100%" height="100%" fill="#ffffff"/>' +
  '<text x="28" y="44" font-family="Noto Sans JP" font-weight="700" font-size="27" fill="#0f172a">山田 花子 &amp; 佐藤 &lt;店長&gt;</text>' +
  '<g font-family="Noto Sans JP" fill="#202936"><rect x="1" y="2" width="3" height="4" fill="#fff" stroke="#a7adb5" stroke-width="0.6"/>' +
  '<text x="60.86666666666667" y="120" font-size="12" text-anchor="middle">早</text></g></svg>';

// The two printouts, each with the block its print rules show and the drawings in it.
const printouts: [string, (svg: string) => void, string][] = [
  ["the month's chart", (svg) => printSheet(svg, () => undefined), "#print-sheet > svg"],
  ["the company pages", (svg) => printPages([svg, svg]), "#company-print > section.company-print-page > svg"],
];

describe.each(printouts)("printing %s", (_, print, drawn) => {
  it("puts exactly the core's drawing on the sheet", () => {
    vi.spyOn(window, "print").mockImplementation(() => undefined);
    const asMarkup = document.createElement("div");
    asMarkup.innerHTML = chart;
    print(chart);
    const sheets = [...document.querySelectorAll(drawn)];
    expect(sheets.length).toBeGreaterThan(0);
    for (const sheet of sheets) expect(sheet.outerHTML).toBe(asMarkup.innerHTML);
  });

  it.each(HOSTILE)("keeps the drawing and nothing that runs of %s", (hostile) => {
    vi.spyOn(window, "print").mockImplementation(() => undefined);
    const page = chart.replace("<svg ", '<svg xmlns:xlink="http://www.w3.org/1999/xlink" onload="x()" ').replace(/<\/svg>$/, hostile + "</svg>");
    print(page);
    const sheets = [...document.querySelectorAll(drawn)];
    expect(sheets.length).toBeGreaterThan(0);
    for (const sheet of sheets) {
      expect(sheet.outerHTML).not.toMatch(/x\(\)|<(script|set|animate|foreignObject|div|iframe)\b/i);
      expect(sheet.querySelector("g > text")?.outerHTML).toBe('<text x="60.86666666666667" y="120" font-size="12" text-anchor="middle">早</text>');
      expect(sheet.querySelector(":scope > text")?.textContent).toBe("山田 花子 & 佐藤 <店長>");
      expect(sheet.querySelector("g > rect")?.getAttributeNames()).toEqual(["x", "y", "width", "height", "fill", "stroke", "stroke-width"]);
    }
  });
});
