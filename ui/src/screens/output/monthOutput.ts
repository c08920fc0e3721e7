import { T } from "../../dictionary";
import { printSheets } from "../../frame/printSheets";
import type { Load } from "../../frame/load";
import { monthKey, monthStore } from "../../stores/monthStore";
import { concernLines, shiftTableStore } from "../../stores/shiftTableStore";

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
// concerns count as none, and concerns not read are not known.
export function monthHasShifts(): boolean {
  return shiftTableStore.getState().hasAnyShift();
}

export function monthConcernCount(): Load<number> {
  const { year, month } = monthStore.getState();
  return concernLines(shiftTableStore.getState(), monthKey(year, month));
}

export const PRINT_DELAY_MS = 60;

// The chart alone is printed, a moment after it is on the page.
export function printSheet(svg: string, print?: () => void): void {
  printSheets({ holderId: "print-sheet", flag: "data-printing", pages: [svg], whenReady: (go) => setTimeout(go, PRINT_DELAY_MS), print });
}
