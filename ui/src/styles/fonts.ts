// The program serves Noto Sans JP beside the page. The rule is added at run time so that its URLs
// stay relative to the page itself, whichever host (the window's scheme or the test server) serves it.
const FACES = [
  { weight: 400, file: "NotoSansJP-Regular.ttf" },
  { weight: 700, file: "NotoSansJP-Bold.ttf" },
];

export function installFonts(doc: Document = document): void {
  const style = doc.createElement("style");
  style.dataset.fonts = "noto-sans-jp";
  style.textContent = FACES.map(
    (f) =>
      `@font-face{font-family:"Noto Sans JP";font-style:normal;font-weight:${f.weight};font-display:swap;` +
      `src:url("./fonts/${f.file}") format("truetype");}`,
  ).join("\n");
  doc.head.appendChild(style);
}
