import type { FailureCause } from "../frame/errorText";
import { pageStartedAnew } from "../frame/pageStartedAnew";
import { loaded } from "../frame/load";
import { emptySchedulingRules } from "../frame/records";
import { monthKey, monthStore, SHOP_KEY } from "../stores/monthStore";
import { recordsStore, reportKey } from "../stores/recordsStore";
import { shiftTableStore } from "../stores/shiftTableStore";
import { staffListKey, staffStore } from "../stores/staffStore";

// A scripted host for unit tests in jsdom: answers by command name and records every call. Each one
// plays a page started anew, which an earlier test's reload or replacement does not hold.
export interface FakeHost {
  calls: [string, Record<string, unknown>][];
  answers: Record<string, (args: Record<string, unknown>) => unknown>;
  names(): string[];
}

export function installFakeHost(answers: FakeHost["answers"] = {}): FakeHost {
  pageStartedAnew();
  const host: FakeHost = {
    calls: [],
    answers,
    names: () => host.calls.map((c) => c[0]),
  };
  window.__harvoBridge = {
    invoke(name, args) {
      host.calls.push([name, args]);
      const answer = host.answers[name];
      if (!answer) return Promise.reject(`Command ${name} not found`);
      try {
        return Promise.resolve(answer(args));
      } catch (e) {
        return Promise.reject(e);
      }
    },
  };
  return host;
}

// What the shop's records and the month read, for a shop with nothing set but its record.
export const shopReadAnswers: FakeHost["answers"] = {
  get_store: () => ({ name: "まる", openWeekdays: 127, costLocked: false, setupStep: 9, hasPin: false }),
  list_patterns: () => [],
  list_coverage_groups: () => [],
  list_calendar: () => [],
  list_wishes: () => [],
  build_plan_input: () => ({ days: [], needs: [] }),
  get_scheduling_rules: () => emptySchedulingRules,
};

// What the whole page reads as it starts, for a store past its set-up with one member and nothing
// else: the answers a test that draws the page's root starts from.
export const pageStartAnswers: FakeHost["answers"] = {
  ...shopReadAnswers,
  company_status: () => ({ enabled: false }),
  startup_trouble: () => null,
  list_roles: () => [],
  list_staff: () => [{ id: 1, name: "佐藤", status: "active" }],
  list_assignments: () => [],
  update_state: () => ({ found: null, shouldCheck: false }),
  list_store_profiles: () => ({ activeId: 1, stores: [{ id: 1, name: "まる" }] }),
  list_auto_backups: () => [],
};

// A command's failure as the hosts' bridges reject it: an error whose text is the core's sentence,
// with the kind of failure the core told beside it.
export function refusedAs(text: string, kind: FailureCause): Error {
  const error = Object.assign(new Error(text), { kind });
  error.toString = () => text;
  return error;
}

// Holds a reply back until the test lets it go.
export function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

// Tells the page's stores that what a test put in them was read: the staff lists, the shop, the
// month on screen with its saved shifts and their concerns, and the reports of the basis chosen.
export function markLoaded(): void {
  const { year, month } = monthStore.getState();
  staffStore.setState((s) => ({ status: loaded(staffListKey(s.includeRetired)) }));
  monthStore.setState({ shopStatus: loaded(SHOP_KEY), monthStatus: loaded(monthKey(year, month)) });
  shiftTableStore.setState({ year, month, status: loaded(monthKey(year, month)), concernsStatus: loaded(monthKey(year, month)) });
  recordsStore.setState((s) => ({ status: loaded(reportKey(year, month, s.basis)) }));
}

// The month, the month table and the staff as the page starts, before any test filled them.
const asStarted = { month: monthStore.getState(), shifts: shiftTableStore.getState(), staff: staffStore.getState() };

// Puts the month, the month table and the staff back as the page starts: a test's leftovers reach
// no other test.
export function storesAsStarted(): void {
  monthStore.setState(asStarted.month, true);
  shiftTableStore.setState(asStarted.shifts, true);
  staffStore.setState(asStarted.staff, true);
}
