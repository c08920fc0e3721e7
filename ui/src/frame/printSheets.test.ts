import { afterEach, describe, expect, it, vi } from "vitest";
import { printPages } from "../screens/company/output/printPages";
import { printSheet } from "../screens/output/monthOutput";
import { cleanSvg, PRINT_CLEANUP_MS, printSheets } from "./printSheets";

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

// What would make a printed sheet fetch from elsewhere, each with the address it would fetch.
const LOADING = [
  '<style>@import url("https://evil.example/a.css");</style>',
  "<style>text { fill: url(https://evil.example/p.svg#a) }</style>",
  '<image href="https://evil.example/a.png" width="9" height="9"/>',
  '<image xlink:href="//evil.example/a.png" width="9" height="9"/>',
  '<rect width="2" height="2" fill="url(https://evil.example/p.svg#a)"/>',
  "<rect width=\"2\" height=\"2\" filter=\"url( 'https://evil.example/f.svg#f')\"/>",
  '<rect width="2" height="2" fill="\\75 rl(https://evil.example/p.svg#a)"/>',
  "<rect width=\"2\" height=\"2\" mask=\"image-set('https://evil.example/a.png' 1x)\"/>",
  "<rect width=\"2\" height=\"2\" mask=\"linear-gradient(red, blue), -WebKit-Image-Set(/**/'//evil.example/a.png' 1x)\"/>",
  "<rect width=\"2\" height=\"2\" style=\"fill: red; background-image: image-set('https://evil.example/a.png' 1x)\"/>",
  '<a href="https://evil.example/"><text x="5" y="5">リンク</text></a>',
  '<linearGradient id="g" href="https://evil.example/g.svg#g"/>',
  '<pattern id="p" xlink:href="https://evil.example/p.svg#p"/>',
  '<text x="5" y="5"><tref xlink:href="https://evil.example/t.svg#t"/></text>',
  '<use href="https://evil.example/s.svg#a"/>',
  '<filter id="f"><feImage href="https://evil.example/a.png"/></filter>',
  '<foreignObject width="9" height="9"><img src="https://evil.example/a.png"/></foreignObject>',
];

describe("a drawing that would load from elsewhere", () => {
  const page = (inside: string) =>
    '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="10" height="10"><text x="1" y="2">山田</text>' +
    inside +
    "</svg>";

  it.each(LOADING)("keeps the drawing and drops what loads of %s", (loading) => {
    const clean = cleanSvg(page(loading));
    expect(clean).toContain("山田");
    expect(clean).not.toMatch(/evil\.example|<(style|image|use|feImage|foreignObject|img)\b|\bstyle=/i);
  });

  it("keeps the references inside the drawing", () => {
    const inside =
      '<defs><linearGradient id="g"><stop offset="0" stop-color="#fff"/></linearGradient></defs>' +
      '<rect width="2" height="2" fill="url(#g)" clip-path="url( \'#g\')" stroke="rgb(1, 2, 3)" transform="translate(1 2) rotate(90)"/>' +
      '<a href="#g"><text x="1" y="5">上</text></a>';
    const shown = document.createElement("div");
    shown.innerHTML = cleanSvg(page(inside));
    expect(shown.querySelector("rect")?.getAttribute("fill")).toBe("url(#g)");
    expect(shown.querySelector("rect")?.getAttribute("clip-path")).toBe("url( '#g')");
    expect(shown.querySelector("rect")?.getAttribute("stroke")).toBe("rgb(1, 2, 3)");
    expect(shown.querySelector("rect")?.getAttribute("transform")).toBe("translate(1 2) rotate(90)");
    expect(shown.querySelector("a")?.getAttribute("href")).toBe("#g");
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

describe("printing again before the first clean-up", () => {
  it("leaves the later job's pages and flag to its own clean-up", () => {
    vi.useFakeTimers();
    try {
      const job = () => printSheets({ holderId: "sheets", flag: "data-sheets", pages: [chart], whenReady: (go) => go(), print: () => undefined });
      const shown = () => [document.documentElement.getAttribute("data-sheets"), document.querySelectorAll("#sheets > svg").length];
      job();
      vi.advanceTimersByTime(PRINT_CLEANUP_MS - 500);
      job();
      // The first job's clean-up is due now; the second job is still printing.
      vi.advanceTimersByTime(500);
      expect(shown()).toEqual(["on", 1]);
      vi.advanceTimersByTime(PRINT_CLEANUP_MS);
      expect(shown()).toEqual([null, 0]);
    } finally {
      vi.useRealTimers();
    }
  });
});
