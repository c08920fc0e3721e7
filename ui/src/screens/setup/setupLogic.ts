import type { NeedCell, Role } from "../../frame/records";
import { parseTimeText } from "../../frame/time";

export type HoursCheck =
  | { fault: "none"; from: number | null; to: number | null }
  | { fault: "shape" | "order" };

// An empty time text means "no opening hours"; a text that does not read is a shape fault.
export function checkOpeningHours(fromText: string, toText: string): HoursCheck {
  const fromEmpty = fromText.trim() === "";
  const toEmpty = toText.trim() === "";
  const from = fromEmpty ? null : parseTimeText(fromText);
  const to = toEmpty ? null : parseTimeText(toText);
  if ((!fromEmpty && from === null) || (!toEmpty && to === null)) return { fault: "shape" };
  if (from !== null && to !== null && to <= from) return { fault: "order" };
  return { fault: "none", from, to };
}

// The first pattern's normal-day counts by role, as the table holds them.
export function countsOfPattern(cells: NeedCell[], patternId: number): Map<number, number> {
  const counts = new Map<number, number>();
  for (const c of cells) if (c.patternId === patternId) counts.set(c.roleId, c.count);
  return counts;
}

// The first pattern's cells of every role with a typed count are replaced; everything else stays.
export function mergeNormalNeeds(
  cells: NeedCell[],
  patternId: number,
  counts: ReadonlyMap<number, number>,
  roles: Role[],
): NeedCell[] {
  const kept = cells.filter((c) => !(c.patternId === patternId && counts.has(c.roleId)));
  const added: NeedCell[] = [];
  for (const role of roles) {
    const count = counts.get(role.id) ?? 0;
    if (count > 0) added.push({ roleId: role.id, patternId, count });
  }
  return [...kept, ...added];
}

// What typing in a count field stores: the number typed, or 0 for an empty field or no number.
// Headcounts are whole people, so a fraction or a negative number counts as no number.
// Full-width digits typed through an input method read as their plain forms.
export function typedCount(text: string): number {
  const t = text.normalize("NFKC").trim();
  return /^\d+$/.test(t) && Number.isSafeInteger(Number(t)) ? Number(t) : 0;
}

export type RowCheck =
  | { ok: true; startMin: number; endMin: number; breakMin: number }
  | { ok: false; fault: "timeShape" | "endBeforeStart" | "minutesShape" };

export function checkPatternRow(startText: string, endText: string, breakText: string): RowCheck {
  const startMin = parseTimeText(startText);
  const endMin = parseTimeText(endText);
  if (startMin === null || endMin === null) return { ok: false, fault: "timeShape" };
  if (endMin <= startMin) return { ok: false, fault: "endBeforeStart" };
  const b = breakText.trim();
  const breakMin = b === "" ? 0 : /^\d+$/.test(b) ? Number(b) : NaN;
  if (!Number.isSafeInteger(breakMin)) return { ok: false, fault: "minutesShape" };
  return { ok: true, startMin, endMin, breakMin };
}
