import { CT } from "../../../dictionary/company";
import { defaultBreakStart } from "../../../frame/time";
import { byStart, shownPeople } from "../viewLogic";
import type { CompanyView, DayStaffing, Duty, Person, PatternRule, StoreDetail } from "../types";

const B = CT.board;

export interface StoreSection {
  store: StoreDetail;
  rows: { person: Person; help: boolean }[];
}

// Under each selected store: its members and anyone with a duty there this month.
export function storeSections(view: CompanyView, selected: readonly number[]): StoreSection[] {
  const people = shownPeople(view);
  return view.stores
    .filter((s) => selected.includes(s.id))
    .map((store) => ({
      store,
      rows: people
        .filter(
          (p) =>
            p.memberships.some((m) => m.storeId === store.id) ||
            view.duties.some((d) => d.personId === p.staff.id && d.storeId === store.id),
        )
        .map((person) => ({ person, help: person.homeStoreId !== store.id })),
    }));
}

export function dutiesOf(view: CompanyView, personId: number, date: string, storeId: number | null): Duty[] {
  return view.duties
    .filter((d) => d.personId === personId && d.date === date && (storeId === null || d.storeId === storeId))
    .sort(byStart);
}

export function staffingText(day: DayStaffing | undefined): string {
  if (!day) return B.noNeed;
  if (day.missing > 0) return B.short(day.missing);
  if (day.need > 0) return B.filled;
  return B.noNeed;
}

export function shortDays(view: CompanyView, selected: readonly number[]): number {
  return view.coverage
    .filter((c) => selected.includes(c.storeId))
    .reduce((n, c) => n + c.days.filter((d) => d.missing > 0).length, 0);
}

export function constraintCount(view: CompanyView): number {
  return view.issues.filter((i) => i.kind === "constraint").length;
}

export function newDuty(personId: number, storeId: number, date: string): Duty {
  return {
    id: 0,
    personId,
    storeId,
    date,
    patternId: null,
    label: B.individual,
    fromMin: 540,
    toMin: 1020,
    breakMin: 60,
    breakStartMin: 750,
    early: false,
    restAfter: "none",
    locked: true,
    lateTask: null,
  };
}

function ruleOf(store: StoreDetail, patternId: number): PatternRule | undefined {
  return (store.rules.patternRules as unknown as PatternRule[]).find((r) => r.patternId === patternId);
}

// A chosen pattern brings its times, its break, its rest rule and whether it counts as early.
export function withPattern(view: CompanyView, duty: Duty, patternId: number | null): Duty {
  if (patternId === null) return { ...duty, patternId: null, label: B.individual, lateTask: null };
  const store = view.stores.find((s) => s.id === duty.storeId);
  const pattern = store?.patterns.find((p) => p.id === patternId);
  if (!store || !pattern) return duty;
  const rule = ruleOf(store, patternId);
  return {
    ...duty,
    patternId,
    label: pattern.name,
    lateTask: null,
    fromMin: pattern.startMin,
    toMin: pattern.endMin,
    breakMin: pattern.breakMin,
    breakStartMin:
      rule?.breakStartMin ?? defaultBreakStart(pattern.startMin, pattern.endMin, pattern.breakMin),
    restAfter: rule?.restAfter ?? "none",
    early: view.earlyPatterns.some((e) => e.storeId === duty.storeId && e.patternId === patternId),
  };
}

// Any hand change of a time makes the duty one of its own, keeping its label.
export function withTimes(duty: Duty, part: Partial<Pick<Duty, "fromMin" | "toMin" | "breakMin" | "breakStartMin">>): Duty {
  return { ...duty, ...part, patternId: null, lateTask: null };
}

export function withStore(duty: Duty, storeId: number): Duty {
  return { ...duty, storeId, patternId: null, label: B.individual, lateTask: null };
}

export function lateTaskOffered(view: CompanyView, duty: Duty): boolean {
  const policy = view.planningPolicy;
  return (
    policy.enabled &&
    policy.assignLateTasks &&
    duty.patternId !== null &&
    policy.shiftClasses.some((c) => c.kind === "late" && c.storeId === duty.storeId && c.patternId === duty.patternId)
  );
}

export function slashDate(date: string): string {
  return date.replace(/-/g, "/");
}
