import { emptyStaffInput, type Staff, type TimeRange } from "../../../frame/records";
import { hasWeekday } from "../../../frame/time";
import type { CompanyView, Person } from "../types";

// One name per line; a line copied from a spreadsheet keeps only its first cell.
export function pastedNames(text: string): string[] {
  return text
    .split(/\r?\n/)
    .map((line) => line.split("\t")[0].trim())
    .filter((name) => name !== "");
}

export function newPerson(view: CompanyView): Person {
  const first = view.stores[0]?.id ?? 0;
  const staff: Staff = { ...structuredClone(emptyStaffInput), id: 0, sortOrder: 0 };
  return {
    staff,
    homeStoreId: first,
    memberships: [{ storeId: first, roleIds: [] }],
    maxMonthMinutes: null,
    maxEarlyCount: null,
    conditionsConfirmed: false,
  };
}

// Conditions come from the other person; who this person is and what they are paid stay.
export function copyConditions(edited: Person, source: Person): Person {
  const copy = structuredClone(source);
  const own = edited.staff;
  copy.staff = {
    ...copy.staff,
    id: own.id,
    name: own.name,
    birthday: own.birthday,
    startedOn: own.startedOn,
    sortOrder: own.sortOrder,
    hourlyWage: own.hourlyWage,
    monthlyWage: own.monthlyWage,
    commuteFee: own.commuteFee,
    allowance: own.allowance,
  };
  copy.conditionsConfirmed = edited.conditionsConfirmed;
  return copy;
}

export function setHome(person: Person, storeId: number): Person {
  const memberships = person.memberships.some((m) => m.storeId === storeId)
    ? person.memberships
    : [...person.memberships, { storeId, roleIds: [] }];
  return { ...person, homeStoreId: storeId, memberships };
}

export function setMembership(person: Person, storeId: number, on: boolean): Person {
  if (storeId === person.homeStoreId) return person;
  const rest = person.memberships.filter((m) => m.storeId !== storeId);
  return { ...person, memberships: on ? [...rest, { storeId, roleIds: [] }] : rest };
}

export function setRole(person: Person, storeId: number, roleId: number, on: boolean): Person {
  return {
    ...person,
    memberships: person.memberships.map((m) =>
      m.storeId !== storeId
        ? m
        : { ...m, roleIds: on ? (m.roleIds.includes(roleId) ? m.roleIds : [...m.roleIds, roleId]) : m.roleIds.filter((r) => r !== roleId) },
    ),
  };
}

// A record as text that does not depend on the order its fields were written in.
const orderless = (value: unknown) =>
  JSON.stringify(value, (_, v: unknown) =>
    v !== null && typeof v === "object" && !Array.isArray(v) ? Object.fromEntries(Object.entries(v).sort(([a], [b]) => (a < b ? -1 : 1))) : v,
  );

// Whether the editor shows the person as stored: the order in which stores and roles were ticked
// is no change.
export function samePerson(shown: Person, stored: Person): boolean {
  const plain = (p: Person) => ({
    ...p,
    memberships: [...p.memberships].sort((a, b) => a.storeId - b.storeId).map((m) => ({ ...m, roleIds: [...m.roleIds].sort((a, b) => a - b) })),
  });
  return orderless(plain(shown)) === orderless(plain(stored));
}

// Hours typed with quarters are kept as whole minutes; an empty field is no limit.
export function hoursToMinutes(text: string): number | null {
  const t = text.trim();
  if (t === "") return null;
  return Math.round(Number(t) * 60);
}

// What a weekday without hours of its own falls back to in the weekday editor.
export function commonWeek(staff: Staff): (TimeRange[] | null)[] {
  return [0, 1, 2, 3, 4, 5, 6].map((d) =>
    hasWeekday(staff.availableWeekdays, d)
      ? [{ startMin: staff.availableFrom ?? 0, endMin: Math.min(1440, staff.availableTo ?? 1440) }]
      : [],
  );
}
