import type { EarlyPattern, Travel } from "../types";

export interface HelpEdit {
  defaultTravelMinutes: number;
  travel: Travel[];
  earlyPatterns: EarlyPattern[];
}

const travelKey = (t: Travel) => [Math.min(t.storeA, t.storeB), Math.max(t.storeA, t.storeB), t.minutes].join(",");
const earlyKey = (e: EarlyPattern) => e.storeId + "," + e.patternId;

function sameSet<T>(a: readonly T[], b: readonly T[], key: (x: T) => string): boolean {
  const ka = a.map(key).sort();
  const kb = b.map(key).sort();
  return ka.length === kb.length && ka.every((k, i) => k === kb[i]);
}

// Only content counts: the same pairs in another order or direction are no change.
export function helpDirty(edit: HelpEdit, saved: HelpEdit): boolean {
  return (
    edit.defaultTravelMinutes !== saved.defaultTravelMinutes ||
    !sameSet(edit.travel, saved.travel, travelKey) ||
    !sameSet(edit.earlyPatterns, saved.earlyPatterns, earlyKey)
  );
}

// A pair replaces any earlier entry of the same two stores, whichever way round it was written.
export function putTravel(list: readonly Travel[], entry: Travel): Travel[] {
  const same = (t: Travel) =>
    (t.storeA === entry.storeA && t.storeB === entry.storeB) || (t.storeA === entry.storeB && t.storeB === entry.storeA);
  return [...list.filter((t) => !same(t)), entry];
}

export function toggleEarly(list: readonly EarlyPattern[], storeId: number, patternId: number, on: boolean): EarlyPattern[] {
  const rest = list.filter((e) => !(e.storeId === storeId && e.patternId === patternId));
  return on ? [...rest, { storeId, patternId }] : rest;
}
