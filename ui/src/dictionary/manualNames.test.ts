import { readdirSync, readFileSync } from "node:fs";
import { join, relative } from "node:path";
import { describe, expect, it } from "vitest";

// Every name the manual quotes (「…」) is one the screen shows: a text of the page as it stands, or
// one whole sentence of one. The manual of one shop is held to what the screens of one shop show;
// the company screens' own texts do not count for it.
const SRC = join(__dirname, "..");
const MANUAL = join(__dirname, "..", "..", "..", "manual");

function sourceFiles(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return sourceFiles(path);
    return /\.tsx?$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name) ? [path] : [];
  });
}

// The company screens, apart from the card that starts company mode on the settings screen.
function companyScreen(file: string): boolean {
  const path = relative(SRC, file);
  if (/(^|\/)(CompanyStartCard\.tsx|companyStart\.ts)$/.test(path)) return false;
  return path.startsWith("screens/company/") || /^dictionary\/company/.test(path);
}

// The texts a source file puts on screen: its string literals and the text between its tags, each
// whole and each of its sentences.
function textsOf(file: string): string[] {
  const source = readFileSync(file, "utf8");
  const whole = [
    ...[...source.matchAll(/"((?:[^"\\\n]|\\.)*)"/g)].map((m) => m[1].replace(/\\n/g, "\n")),
    ...[...source.matchAll(/>([^<>{}]+)</g)].map((m) => m[1]),
  ];
  return whole.flatMap((text) => [text.trim(), ...text.split(/[。\n]/).map((part) => part.trim())]);
}

function shownTexts(withCompany: boolean): Set<string> {
  const files = sourceFiles(SRC).filter((file) => withCompany || !companyScreen(file));
  return new Set(files.flatMap(textsOf).filter((text) => text !== ""));
}

function quotedNames(page: string): string[] {
  const html = readFileSync(join(MANUAL, page), "utf8");
  return [...new Set([...html.matchAll(/「([^「」]+)」/g)].map((m) => m[1]))];
}

describe("the manual's names", () => {
  it.each([
    ["index.html", false],
    ["upgrade-1.3.html", true],
  ])("every name %s quotes is on screen", (page, withCompany) => {
    const shown = shownTexts(withCompany);
    const names = quotedNames(page);
    expect(names.length).toBeGreaterThan(10);
    expect(names.filter((name) => !shown.has(name))).toEqual([]);
  });
});
