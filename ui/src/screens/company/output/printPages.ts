import { printSheets } from "../../../frame/printSheets";

// The pages go into a block of their own that the print rules alone show, one section per sheet, and
// are printed once the page's fonts are ready.
export function printPages(pages: readonly string[]): void {
  printSheets({
    holderId: "company-print",
    flag: "data-company-printing",
    pages,
    pageClass: "company-print-page",
    whenReady: (go) => void Promise.resolve(document.fonts?.ready).then(go),
  });
}
