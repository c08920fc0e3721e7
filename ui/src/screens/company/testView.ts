// A small company for the unit tests: built in code so each test changes only what it looks at.
import { emptySchedulingRules, emptyStaffInput, type Staff } from "../../frame/records";
import type { CompanyView, Duty, Person, StoreDetail } from "./types";

export function store(id: number, name: string, patterns: StoreDetail["patterns"] = []): StoreDetail {
  return {
    id,
    name,
    store: { name, openWeekdays: 127, openFrom: null, openTo: null, costLocked: false, setupStep: 9, hasPin: false },
    roles: [],
    patterns,
    rules: structuredClone(emptySchedulingRules),
    needs: [],
    calendar: [],
  };
}

export function person(id: number, name: string, home: number, extra: Partial<Person> = {}, staff: Partial<Staff> = {}): Person {
  return {
    staff: { ...structuredClone(emptyStaffInput), id, name, sortOrder: id, ...staff },
    homeStoreId: home,
    memberships: [{ storeId: home, roleIds: [] }],
    maxMonthMinutes: null,
    maxEarlyCount: null,
    conditionsConfirmed: true,
    ...extra,
  };
}

export function duty(id: number, personId: number, storeId: number, date: string, part: Partial<Duty> = {}): Duty {
  return {
    id,
    personId,
    storeId,
    date,
    patternId: null,
    label: "個別",
    fromMin: 540,
    toMin: 1020,
    breakMin: 60,
    breakStartMin: 750,
    early: false,
    restAfter: "none",
    locked: false,
    lateTask: null,
    ...part,
  };
}

export function view(part: Partial<CompanyView> = {}): CompanyView {
  return {
    revision: 1,
    stores: [store(1, "本店"), store(2, "駅前店")],
    people: [],
    duties: [],
    wishes: [],
    defaultTravelMinutes: 30,
    travel: [],
    earlyPatterns: [],
    planningPolicy: {
      enabled: false,
      restDaysPerBlock: 0,
      maxConsecutive: 0,
      balanceShifts: false,
      mixGrades: false,
      assignLateTasks: false,
      shiftClasses: [],
      people: [],
    },
    issues: [],
    summaries: [],
    coverage: [],
    history: [],
    ...part,
  };
}
