import type { NeedCell, Role, ShiftPattern } from "../../frame/records";

export const cellKey = (roleId: number, patternId: number) => roleId + ":" + patternId;

export function countOf(cells: NeedCell[], roleId: number, patternId: number): number | undefined {
  return cells.find((c) => c.roleId === roleId && c.patternId === patternId)?.count;
}

// A typed count: whole, 0..99, anything unreadable 0.
export function clampNeed(text: string): number {
  const n = Math.trunc(Number(text.trim()));
  if (!Number.isFinite(n)) return 0;
  return Math.max(0, Math.min(99, n));
}

// The count of one cell replaced; with dropZero a count of 0 takes the cell out of the list.
export function putCell(cells: NeedCell[], roleId: number, patternId: number, count: number, dropZero: boolean): NeedCell[] {
  const rest = cells.filter((c) => !(c.roleId === roleId && c.patternId === patternId));
  if (count === 0 && dropZero) return rest;
  const at = cells.findIndex((c) => c.roleId === roleId && c.patternId === patternId);
  const cell = { roleId, patternId, count };
  if (at < 0) return [...rest, cell];
  rest.splice(at, 0, cell);
  return rest;
}

// Active roles, and the retired ones that still hold a cell.
export function gridRoles(roles: Role[], cells: NeedCell[]): Role[] {
  return roles.filter((r) => r.active || cells.some((c) => c.roleId === r.id));
}

// Every cell the grid shows, those without a count as 0.
export function allShownCells(roles: Role[], patterns: ShiftPattern[], cells: NeedCell[]): NeedCell[] {
  return gridRoles(roles, cells).flatMap((r) =>
    patterns.map((p) => ({ roleId: r.id, patternId: p.id, count: countOf(cells, r.id, p.id) ?? 0 })),
  );
}

// The cells whose counts the user changed from what is stored, a cell without a count being 0: a
// count typed back to the stored one is no change.
export function typedCells(shown: NeedCell[], stored: NeedCell[]): Set<string> {
  const typed = new Set<string>();
  for (const c of [...shown, ...stored]) {
    if ((countOf(shown, c.roleId, c.patternId) ?? 0) !== (countOf(stored, c.roleId, c.patternId) ?? 0)) typed.add(cellKey(c.roleId, c.patternId));
  }
  return typed;
}

// A day's cells read again: what was typed by hand for this day stays over the loaded values.
export function mergeEdited(loaded: NeedCell[], shown: NeedCell[], edited: Set<string>): NeedCell[] {
  let result = loaded;
  for (const c of shown) {
    if (edited.has(cellKey(c.roleId, c.patternId))) result = putCell(result, c.roleId, c.patternId, c.count, false);
  }
  return result;
}
