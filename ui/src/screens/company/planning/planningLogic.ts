import type { PersonProfile, PlanningPolicy, ShiftClass } from "../types";

// Keys written in ascending order, as the native side writes every reply: a record rebuilt on the page
// with its keys in another order is still the same record.
function sortedText(value: unknown): string {
  return JSON.stringify(value, (_, v: unknown) =>
    v !== null && typeof v === "object" && !Array.isArray(v)
      ? Object.fromEntries(Object.entries(v as Record<string, unknown>).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)))
      : v,
  );
}

export function policyDirty(edit: PlanningPolicy, saved: PlanningPolicy): boolean {
  return sortedText(edit) !== sortedText(saved);
}

// A person gets a profile only on the first change of it; a changed profile moves to the end.
export function changeProfile(policy: PlanningPolicy, personId: number, change: Partial<PersonProfile>): PlanningPolicy {
  const current = policy.people.find((p) => p.personId === personId) ?? {
    personId,
    grade: "unspecified" as const,
    canClean: false,
    canClose: false,
    jinjerId: "",
  };
  return { ...policy, people: [...policy.people.filter((p) => p.personId !== personId), { ...current, ...change }] };
}

export function patternClass(policy: PlanningPolicy, storeId: number, patternId: number): ShiftClass["kind"] | "" {
  return policy.shiftClasses.find((c) => c.storeId === storeId && c.patternId === patternId)?.kind ?? "";
}

// At most one class per store and pattern; no class removes the entry.
export function setPatternClass(policy: PlanningPolicy, storeId: number, patternId: number, kind: ShiftClass["kind"] | ""): PlanningPolicy {
  const index = policy.shiftClasses.findIndex((c) => c.storeId === storeId && c.patternId === patternId);
  const classes = [...policy.shiftClasses];
  if (kind === "") {
    if (index >= 0) classes.splice(index, 1);
  } else if (index >= 0) {
    classes[index] = { ...classes[index], kind };
  } else {
    classes.push({ storeId, patternId, kind });
  }
  return { ...policy, shiftClasses: classes };
}

// Employee ids are kept without white space at either end, so an id of blanks only is no id.
export function trimIds(policy: PlanningPolicy): PlanningPolicy {
  return { ...policy, people: policy.people.map((p) => ({ ...p, jinjerId: p.jinjerId.trim() })) };
}
