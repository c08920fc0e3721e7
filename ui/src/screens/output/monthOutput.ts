import { T } from "../../dictionary";
import { shiftTableStore } from "../../stores/shiftTableStore";
import { concernLineCount } from "../../stores/findingGroups";

export type ExportKind = "png" | "pdf" | "excel";

export const FILE_TYPES: Record<ExportKind, { extension: string; filterName: string }> = {
  png: { extension: "png", filterName: "PNG" },
  pdf: { extension: "pdf", filterName: "PDF" },
  excel: { extension: "xlsx", filterName: "Excel" },
};

// What the native save dialog is asked: a file name for the month and the one type it may be.
export function saveDialogOptions(kind: ExportKind, year: number, month: number) {
  const type = FILE_TYPES[kind];
  return {
    defaultPath: T.save.fileName(year, month) + "." + type.extension,
    filters: [{ name: type.filterName, extensions: [type.extension] }],
  };
}

// The month's saved rows and its concern lines, as the shift table store holds them; dismissed
// concerns count as none.
export function monthHasShifts(): boolean {
  return shiftTableStore.getState().hasAnyShift();
}

export function monthConcernCount(): number {
  const { concerns, legal, dismissed } = shiftTableStore.getState();
  if (dismissed) return 0;
  return concernLineCount(concerns, legal?.findings ?? []);
}

export const PRINT_DELAY_MS = 60;
export const PRINT_CLEANUP_MS = 1500;

// Puts the chart on the page as the only thing printed, opens the print dialog, and takes the chart
// away again when printing ends, or after a while when the host never says so.
export function printSheet(svg: string, print: () => void = () => window.print()): void {
  document.getElementById("print-sheet")?.remove();
  const sheet = document.createElement("div");
  sheet.id = "print-sheet";
  sheet.innerHTML = svg;
  document.body.appendChild(sheet);
  document.documentElement.setAttribute("data-printing", "on");
  const cleanup = () => {
    document.documentElement.removeAttribute("data-printing");
    sheet.remove();
    window.removeEventListener("afterprint", cleanup);
  };
  window.addEventListener("afterprint", cleanup);
  setTimeout(() => {
    print();
    setTimeout(cleanup, PRINT_CLEANUP_MS);
  }, PRINT_DELAY_MS);
}
