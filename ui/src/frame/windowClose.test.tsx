import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import type { ReactElement } from "react";
import { afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { T } from "../dictionary";
import { CalendarCard } from "../screens/conditions/CalendarCard";
import { CoverageCard } from "../screens/conditions/CoverageCard";
import { PatternTableCard } from "../screens/conditions/PatternTableCard";
import { RoleTableCard } from "../screens/conditions/RoleTableCard";
import { SetupPatternRows } from "../screens/setup/SetupPatternRow";
import { StaffEditor } from "../screens/staff/StaffEditor";
import { monthStore } from "../stores/monthStore";
import { shiftTableStore } from "../stores/shiftTableStore";
import { staffStore } from "../stores/staffStore";
import { deferred, installFakeHost, markLoaded, refusedAs, type FakeHost } from "../testing/testBridge";
import { replacingData } from "./replacing";
import { offerLeavingToHost } from "./windowClose";
import { ScreenName } from "./screenName";
import { emptyStaffInput, type Assignment, type CoverageGroup, type Role, type ShiftPattern } from "./records";

const month0 = monthStore.getState();
const shifts0 = shiftTableStore.getState();
const staff0 = staffStore.getState();
const roles: Role[] = [{ id: 1, name: "ホール", sortOrder: 1, active: true }];
const patterns: ShiftPattern[] = [{ id: 10, name: "早番", startMin: 540, endMin: 1020, breakMin: 45, sortOrder: 1 }];
const coverage: CoverageGroup[] = [{ id: 3, name: "朝", roleIds: [1], normal: 1, busy: 1, quiet: 0, sortOrder: 1 }];
const BUSY = "ほかのソフトがお店のデータを使っています。";
let host: FakeHost;
// What the close says of one thing of the conditions screen the store refused.
const refusedHere = (what: string) => T.change.refusedAtClose([{ what, screen: T.nav.conditions, refused: true }]);
const flush = () =>
  act(async () => {
    for (let i = 0; i < 6; i++) await Promise.resolve();
  });
const sent = (name: string) => host.calls.filter((c) => c[0] === name).map((c) => c[1]);
const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;

// Types into a field and keeps the focus there, as a user does just before closing the window.
function typeWithoutLeaving(label: string, text: string) {
  act(() => field(label).focus());
  fireEvent.change(field(label), { target: { value: text } });
}

// What the host does when the window is closed: asks the page to leave its fields, and learns when
// that has answered.
function closeWindow() {
  let answered = false;
  let leaving: Promise<string | null> = Promise.resolve(null);
  act(() => {
    leaving = window.__harvoLeave!().then((asked) => {
      answered = true;
      return asked;
    });
  });
  return { finish: () => act(() => leaving), answered: () => answered };
}

beforeAll(offerLeavingToHost);
beforeEach(() => {
  host = installFakeHost({
    list_patterns: () => patterns,
    list_coverage_groups: () => coverage,
    role_usage: () => ({ staff: 0, needs: 0, dayNeeds: 0, coverage: 0 }),
    get_need_override: () => [],
    get_needs: () => [],
    list_calendar: () => [],
    list_wishes: () => [],
    build_plan_input: () => ({ days: [], needs: [] }),
  });
  monthStore.setState({ year: 2026, month: 5, calendar: [], store: null, rules: null, patterns, coverage });
});
afterEach(() => {
  cleanup();
  monthStore.setState(month0, true);
  shiftTableStore.setState(shifts0, true);
  staffStore.setState(staff0, true);
});

describe("closing the window leaves the field being typed in", () => {
  const none = () => undefined;
  it.each<[string, () => ReactElement, string, string, string]>([
    ["a pattern's time", () => <PatternTableCard patterns={patterns} onSaved={none} />, `${T.conditions.colFrom} 1`, "8:15", "save_pattern"],
    ["a role's name", () => <RoleTableCard roles={roles} onSaved={none} />, `${T.roleCard.colName} ホール`, "ホール係", "rename_role"],
    ["a group's name", () => <CoverageCard coverage={coverage} roles={roles} onSaved={none} />, T.conditions.groupName, "朝の人", "save_coverage_group"],
    ["a day's note", () => <CalendarCard roles={roles} patterns={patterns} onSaved={none} />, T.conditions.memo, "棚卸し", "save_calendar_day"],
    ["a pattern's time in the set-up", () => (
        <table>
          <tbody>
            <SetupPatternRows patterns={patterns} onDelete={none} />
          </tbody>
        </table>
      ), `早番 ${T.conditions.colFrom}`, "8:15", "save_pattern"],
  ])("%s is saved as leaving it saves it, and the close waits for the save's answer", async (_, screenOf, label, typed, command) => {
    const answer = deferred<unknown>();
    host.answers[command] = () => answer.promise;
    render(screenOf());
    if (label === T.conditions.memo) fireEvent.click(screen.getByRole("button", { name: /^3(\D|$)/ }));
    await flush();
    typeWithoutLeaving(label, typed);
    expect(sent(command)).toEqual([]);

    const close = closeWindow();
    await flush();
    expect(sent(command)).toHaveLength(1);
    expect(JSON.stringify(sent(command)[0])).toContain(typed === "8:15" ? '"startMin":495' : typed);
    expect(close.answered()).toBe(false);
    answer.resolve(null);
    await close.finish();
    expect(close.answered()).toBe(true);
  });

  it.each<[string, () => ReactElement, string, string, string, boolean, string, string | null]>([
    ["a time leaving refuses is not sent, and told; the window goes", () => <PatternTableCard patterns={patterns} onSaved={none} />, `${T.conditions.colFrom} 1`, "8時", "save_pattern", false, T.check.timeShape, null],
    ["a time the store refuses is told, and the user is asked first, told where", () => <PatternTableCard patterns={patterns} onSaved={none} />, `${T.conditions.colFrom} 1`, "8:15", "save_pattern", true, BUSY, refusedHere(T.conditions.patternHeld("早番"))],
    ["a role's name the store refuses is told, and the user is asked first, told where", () => <RoleTableCard roles={roles} onSaved={none} />, `${T.roleCard.colName} ホール`, "ホール係", "rename_role", true, BUSY, refusedHere(T.roleCard.held("ホール"))],
  ])("%s; what was typed stays", async (_, screenOf, label, typed, command, refused, told, asked) => {
    host.answers[command] = () => (refused ? Promise.reject(refusedAs(BUSY, "busy")) : null);
    render(<ScreenName.Provider value={T.nav.conditions}>{screenOf()}</ScreenName.Provider>);
    typeWithoutLeaving(label, typed);
    expect(await closeWindow().finish()).toBe(asked);
    expect(sent(command)).toHaveLength(refused ? 1 : 0);
    // Told beside its row, and the row marked.
    expect(screen.getByText(refused ? T.change.notSaved + told : told)).toBeTruthy();
    expect(field(label).getAttribute("aria-invalid")).toBe("true");
    expect(field(label).value).toBe(typed);
  });

  it("a time the store refused when its field was left is asked about until it is saved, whatever is typed meanwhile", async () => {
    host.answers.save_pattern = () => Promise.reject(refusedAs(BUSY, "busy"));
    render(<PatternTableCard patterns={patterns} onSaved={none} />);
    typeWithoutLeaving(`${T.conditions.colFrom} 1`, "8:15");
    act(() => field(`${T.conditions.colFrom} 1`).blur());
    await flush();
    expect(screen.getByText(T.change.notSaved + BUSY)).toBeTruthy();
    expect(await closeWindow().finish()).toBe(T.change.refusedAtClose([{ what: T.conditions.patternHeld("早番"), screen: null, refused: true }]));
    expect(field(`${T.conditions.colFrom} 1`).value).toBe("8:15");

    // Typed again into what the page's own check refuses: nothing is stored, so it is still asked.
    typeWithoutLeaving(`${T.conditions.colFrom} 1`, "8時");
    act(() => field(`${T.conditions.colFrom} 1`).blur());
    await flush();
    expect(sent("save_pattern")).toHaveLength(1);
    expect(await closeWindow().finish()).toBe(T.change.refusedAtClose([{ what: T.conditions.patternHeld("早番"), screen: null, refused: true }]));

    host.answers.save_pattern = () => null;
    typeWithoutLeaving(`${T.conditions.colFrom} 1`, "8:15");
    act(() => field(`${T.conditions.colFrom} 1`).blur());
    await flush();
    expect(sent("save_pattern")).toHaveLength(2);
    expect(await closeWindow().finish()).toBeNull();
  });

  it("waits as well for a field left just before the close", async () => {
    const answer = deferred<unknown>();
    host.answers.save_pattern = () => answer.promise;
    render(<PatternTableCard patterns={patterns} onSaved={none} />);
    typeWithoutLeaving(`${T.conditions.colTo} 1`, "18:00");
    act(() => field(`${T.conditions.colTo} 1`).blur());
    const close = closeWindow();
    await flush();
    expect(sent("save_pattern")).toHaveLength(1);
    expect(close.answered()).toBe(false);
    answer.resolve(null);
    await close.finish();
    expect(close.answered()).toBe(true);
  });

  it("answers at once, sending nothing, when no field is being typed in", async () => {
    render(<PatternTableCard patterns={patterns} onSaved={none} />);
    expect(await closeWindow().finish()).toBeNull();
    expect(host.calls).toEqual([]);
  });
});

// The month table's changes wait in the page for their turn while one is being written (another
// program holds the store): the close and every change of the data shown wait for all of them.
describe("the month table's waiting changes", () => {
  const rest = (day: number) => ({ staffId: 1, date: "2026-05-0" + day, duty: { kind: "rest" } as const });
  // The first write held until the test lets it go; the writes behind it wait in the page. `later`
  // holds the write of a date given, once its turn comes.
  function heldTable(later = new Map<string, Promise<unknown>>()) {
    const first = deferred<unknown>();
    const written: Assignment[] = [];
    const order: string[] = [];
    host.answers.set_assignment = (a) => {
      order.push("set_assignment");
      written.push(a.assignment as Assignment);
      return written.length === 1 ? first.promise : (later.get((a.assignment as Assignment).date) ?? null);
    };
    host.answers.diagnose_current = () => [];
    host.answers.legal_report = () => ({ findings: [] });
    host.answers.list_assignments = () => written;
    markLoaded();
    const changes = [1, 2, 3, 4, 5].map((day) => shiftTableStore.getState().changeMany(2026, 5, [rest(day)]));
    return { first, written, order, changes };
  }

  it("the close waits for every one of them, in order, and then goes without a question", async () => {
    const table = heldTable();
    const close = closeWindow();
    await flush();
    expect(close.answered()).toBe(false);
    expect(table.written).toHaveLength(1);
    table.first.resolve(null);
    expect(await close.finish()).toBeNull();
    expect(table.written.map((a) => a.date)).toEqual([1, 2, 3, 4, 5].map((day) => rest(day).date));
  });

  it("still on their way when the host's bound has passed, they are counted in what the user is asked", async () => {
    const table = heldTable();
    closeWindow();
    await flush();
    expect(window.__harvoUnsaved!()).toBe(T.change.waitingAtClose(5));
    table.first.resolve(null);
    await act(() => Promise.all(table.changes));
    expect(window.__harvoUnsaved!()).toBeNull();
  });

  it("a change asked for while the close waits is waited for too", async () => {
    const late = deferred<unknown>();
    const table = heldTable(new Map([[rest(6).date, late.promise]]));
    const close = closeWindow();
    await flush();
    const asked = shiftTableStore.getState().changeMany(2026, 5, [rest(6)]);
    table.first.resolve(null);
    await flush();
    expect(close.answered()).toBe(false);
    late.resolve(null);
    await act(() => asked);
    expect(await close.finish()).toBeNull();
  });

  // A change asked while the replacement waits for them (a field left as the page stops taking
  // presses) is made on the data shown: it is waited for too, and reaches the store before it.
  it("a change of the data shown is sent after all of them, also one asked while it waits", async () => {
    const table = heldTable();
    host.answers.switch_store_profile = () => {
      table.order.push("switch_store_profile");
      return null;
    };
    let switched = false;
    const switching = replacingData("switch", async () => {
      await window.__harvoBridge!.invoke("switch_store_profile", { id: 2 });
      switched = true;
    });
    await flush();
    expect(switched).toBe(false);
    const late = shiftTableStore.getState().changeMany(2026, 5, [rest(6)]);
    table.first.resolve(null);
    await act(() => switching);
    await act(() => late);
    expect(table.order).toEqual([...Array(6).fill("set_assignment"), "switch_store_profile"]);
    expect(shiftTableStore.getState().pending).toEqual([]);
  });

  it("with nothing waiting, a change of the data shown runs at once and the table takes changes again after it", async () => {
    host.answers.set_assignment = () => null;
    host.answers.diagnose_current = () => [];
    host.answers.legal_report = () => ({ findings: [] });
    markLoaded();
    let ran = false;
    await act(() => replacingData("switch", async () => void (ran = true)));
    expect(ran).toBe(true);
    await act(() => shiftTableStore.getState().changeMany(2026, 5, [rest(1)]));
    expect(host.names()).toContain("set_assignment");
  });
});

describe("a dialog holding input not saved", () => {
  const member = { ...emptyStaffInput, id: 7, name: "花子" };
  const none = async () => undefined;

  it.each([
    ["edited, it asks, naming it", true, T.change.typedAtClose([{ what: T.staffForm.held(false, "花子"), screen: null, refused: false }])],
    ["unchanged, the window goes without a question", false, null],
  ])("the person editor %s", async (_, edit, asked) => {
    host.answers.list_assignments = () => [];
    render(<StaffEditor initial={member} roles={roles} onSave={none} onClose={() => undefined} onAddRole={none} />);
    if (edit) fireEvent.change(screen.getByDisplayValue("花子"), { target: { value: "花子さん" } });
    expect(await closeWindow().finish()).toBe(asked);
  });
});
