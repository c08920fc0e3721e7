import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { T } from "../../dictionary";
import type { ActualWork, CostRow, Staff, WorkDayRow, WorkReport } from "../../frame/records";
import { monthStore } from "../../stores/monthStore";
import { recordsStore } from "../../stores/recordsStore";
import { staffStore } from "../../stores/staffStore";
import { installFakeHost, markLoaded, type FakeHost } from "../../testing/testBridge";
import { pressOnceSeen } from "../../testing/testQuestion";
import { CostPanel } from "./CostPanel";
import { PinDialog } from "./PinDialog";
import { RecordsTab } from "./RecordsTab";

const month0 = monthStore.getState();
const staff0 = staffStore.getState();
const records0 = recordsStore.getState();

const person = (id: number, name: string, status = "active") => ({ id, name, status }) as Staff;
const row = (staffId: number, date: string, workMin: number, nightMin = 0): WorkDayRow => ({
  staffId,
  date,
  day: Number(date.slice(8)) - 1,
  worked: true,
  startMin: 540,
  endMin: 540 + workMin,
  breakMin: 0,
  workMin,
  nightMin,
  isActual: false,
});
const costRow = (staffId: number, days: number, total: number): CostRow => ({
  staffId,
  days,
  workMin: days * 480,
  nightMin: 0,
  overtimeMin: 0,
  overtimeOverMin: 0,
  holidayMin: 0,
  base: total,
  nightExtra: 10,
  overtimeExtra: 20,
  overtimeOverExtra: 5,
  holidayExtra: 0,
  monthly: 0,
  commute: 0,
  allowance: 0,
  total,
});
const report = (records: WorkDayRow[], staff: CostRow[] = [], total = 0): WorkReport => ({
  records,
  cost: { basis: "plan", staff, total, ratesUnset: [], actualDays: 1 },
});
const absentDay: ActualWork = { staffId: 1, date: "2026-04-02", worked: false, startMin: null, endMin: null, breakMin: null, note: "熱" };
const closedDay: ActualWork = { staffId: 1, date: "2026-04-05", worked: true, startMin: 540, endMin: 600, breakMin: 0, note: "" };

// April 2026; the 5th is a closed calendar day.
function host(over: FakeHost["answers"] = {}): FakeHost {
  return installFakeHost({
    work_report: (a) =>
      a.basis === "plan"
        ? report([row(1, "2026-04-01", 480), row(1, "2026-04-02", 480), row(2, "2026-04-01", 300, 60)])
        : report([row(1, "2026-04-01", 540), row(2, "2026-04-01", 300, 60)]),
    list_actual: () => [absentDay, closedDay],
    legal_report: () => ({
      findings: [
        { severity: "over", kind: "legal_no_36", staffId: 1 },
        { severity: "over", kind: "legal_no_36", staffId: 2 },
        { severity: "check", kind: "legal_daily_over", staffId: 1, date: "2026-04-01", count: 600, count2: 480 },
      ],
      month: [],
      avgDetail: [],
      flexSkipped: false,
      no36: true,
    }),
    ...over,
  });
}

function setStores(costLocked = false) {
  monthStore.setState({
    year: 2026,
    month: 4,
    store: { name: "まる", openWeekdays: 127, openFrom: null, openTo: null, costLocked, setupStep: 9, hasPin: costLocked },
    calendar: [{ date: "2026-04-05", kind: "closed", note: "" }],
    rules: null,
  });
  staffStore.setState({ staff: [person(1, "花子"), person(2, "太郎"), person(3, "三郎", "retired")] });
  markLoaded();
}

async function settle() {
  await act(async () => {
    for (let i = 0; i < 6; i++) await Promise.resolve();
  });
}

const cellOf = (name: string, date: string) => {
  const r = screen.getByRole("rowheader", { name: T.format.person(name) }).closest("tr")!;
  return r.querySelector(`td[data-date="${date}"]`) as HTMLElement;
};
const marked = (cell: HTMLElement) => cell.querySelector(`[aria-label="${T.records.edited}"]`) !== null;

beforeEach(() => {
  monthStore.setState(month0, true);
  staffStore.setState(staff0, true);
  recordsStore.getState().lock();
  recordsStore.setState(records0, true);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  delete window.__harvoBridge;
});

describe("the records table", () => {
  it("shows only active people; without any it shows the empty title alone", async () => {
    host();
    staffStore.setState({ staff: [person(3, "三郎", "retired")] });
    markLoaded();
    render(<RecordsTab />);
    expect(screen.getByText(T.staff.emptyTitle)).toBeTruthy();
    expect(screen.queryByRole("table")).toBeNull();
  });

  it.each([
    ["actual", "2026-04-01", "9:00", false],
    ["actual", "2026-04-02", T.records.rest, true],
    ["plan", "2026-04-02", "8:00", true],
    ["plan", "2026-04-05", T.cell.closed, false],
    ["actual", "2026-04-05", T.cell.closed, false],
    ["plan", "2026-04-03", T.records.rest, false],
  ] as const)("basis %s, %s shows %j, edited mark %s", async (basis, date, text, mark) => {
    host();
    setStores();
    recordsStore.setState({ basis });
    render(<RecordsTab />);
    await settle();
    const cell = cellOf("花子", date);
    expect(cell.textContent).toBe(text);
    expect(marked(cell)).toBe(mark);
  });

  it("puts the note on the cell, totals each person, counts folded labour-law lines", async () => {
    host();
    setStores();
    render(<RecordsTab />);
    await settle();
    expect(cellOf("花子", "2026-04-02").title).toBe("熱");
    const taro = screen.getByRole("rowheader", { name: "太郎さん" }).closest("tr")!;
    const sum = [...taro.querySelectorAll("td:last-child div")].map((d) => d.textContent);
    expect(sum).toEqual(["1日　5時間", T.records.colNight + " 1時間"]);
    expect(screen.getByRole("button", { name: "⚠ " + T.records.legalOpen + " 2" })).toBeTruthy();
    expect(screen.getByText(T.records.changedCount(1))).toBeTruthy();
  });

  it("opens the editor on an open day with the plan row, never on a closed day", async () => {
    host();
    setStores();
    render(<RecordsTab />);
    await settle();
    fireEvent.click(cellOf("花子", "2026-04-05"));
    expect(screen.queryByRole("dialog")).toBeNull();
    fireEvent.click(cellOf("花子", "2026-04-02"));
    const dialog = screen.getByRole("dialog", { name: T.actual.title });
    expect(dialog.textContent).toContain("花子さん　4月2日（木）");
    expect(within(dialog).getByText(T.actual.planLabel + "：9:00〜17:00（休憩 0分）")).toBeTruthy();
    expect((within(dialog).getByText(T.actual.reset) as HTMLButtonElement).disabled).toBe(false);
    await pressOnceSeen(within(dialog).getByText(T.actual.cancel));
    expect(screen.queryByRole("dialog")).toBeNull();
    fireEvent.click(cellOf("花子", "2026-04-03"));
    expect((screen.getByText(T.actual.reset) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByText(T.actual.planLabel + "：" + T.actual.noPlan)).toBeTruthy();
  });

  // A save or a reset that fails: the editor stays, saying that the change was not saved and the
  // core's sentence, nothing is read again as if the day had changed, and a second press once the
  // core agrees closes it.
  it.each([
    ["save", "set_actual", "2026-04-03", T.actual.save, "終わりの時間が、始まりの時間より前になっています"],
    ["reset", "clear_actual", "2026-04-02", T.actual.reset, "この操作は複数店舗の管理画面から行ってください"],
  ])("keeps the editor open with the native refusal when the %s fails", async (_, command, date, button, refusal) => {
    const h = host({ [command]: () => Promise.reject(refusal) });
    setStores();
    render(<RecordsTab />);
    await settle();
    const mark = marked(cellOf("花子", date));
    fireEvent.click(cellOf("花子", date));
    await pressOnceSeen(screen.getByText(button));
    await settle();
    const dialog = screen.getByRole("dialog", { name: T.actual.title });
    expect(within(dialog).getByRole("alert").textContent).toBe(T.change.notSaved + refusal);
    expect(screen.queryByText(T.staffForm.saved)).toBeNull();
    expect(marked(cellOf("花子", date))).toBe(mark);
    expect(h.names().filter((n) => n === "list_actual")).toHaveLength(1);
    h.answers[command] = () => null;
    await pressOnceSeen(within(dialog).getByText(button));
    await settle();
    expect(screen.queryByRole("dialog", { name: T.actual.title })).toBeNull();
    expect(screen.getByText(T.staffForm.saved)).toBeTruthy();
  });
});

describe("the cost figures", () => {
  // The records of a cost-locked store, and the PIN dialog its cost button opens.
  async function openPinDialog() {
    setStores(true);
    render(<RecordsTab />);
    await settle();
    fireEvent.click(screen.getByText("🔒 " + T.records.costOpen));
    const pin = screen.getByRole("dialog", { name: T.pin.ask });
    return { pin, input: within(pin).getByLabelText(T.pin.ask) as HTMLInputElement };
  }

  it("asks for the PIN while locked, then opens the panel; a lapsed unlock closes it", async () => {
    vi.useFakeTimers();
    const h = host({ check_pin: (a) => a.pin === "1234" });
    const { pin, input } = await openPinDialog();
    expect((within(pin).getByText(T.pin.ok) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(input, { target: { value: "9999" } });
    fireEvent.keyDown(input, { key: "Enter" });
    await settle();
    expect(within(pin).getByRole("alert").textContent).toBe(T.pin.wrong);
    expect(input.value).toBe("");
    fireEvent.change(input, { target: { value: "1" } });
    expect(within(pin).queryByRole("alert")).toBeNull();
    fireEvent.change(input, { target: { value: "1234" } });
    await pressOnceSeen(within(pin).getByText(T.pin.ok));
    await settle();
    expect(screen.getByRole("dialog", { name: T.cost.title })).toBeTruthy();
    expect(h.names().filter((n) => n === "check_pin")).toHaveLength(2);
    await act(async () => {
      vi.advanceTimersByTime(15 * 60 * 1000);
    });
    expect(screen.queryByRole("dialog", { name: T.cost.title })).toBeNull();
    expect(screen.getByText("🔒 " + T.records.costOpen)).toBeTruthy();
  });

  it("says why a PIN could not be checked, keeps it typed and opens nothing", async () => {
    const failure = "店のデータを置いている場所から読み込めません。パソコンを再起動してから、もう一度お試しください。直らないときは、窓口へご連絡ください。";
    const h = host({ check_pin: () => Promise.reject(failure) });
    const { pin, input } = await openPinDialog();
    fireEvent.change(input, { target: { value: "1234" } });
    fireEvent.keyDown(input, { key: "Enter" });
    await settle();
    expect(within(pin).getByRole("alert").textContent).toBe(failure);
    expect(input.value).toBe("1234");
    expect(screen.queryByRole("dialog", { name: T.cost.title })).toBeNull();
    expect(recordsStore.getState().isUnlocked()).toBe(false);
    h.answers.check_pin = () => true;
    await pressOnceSeen(within(pin).getByText(T.pin.ok));
    await settle();
    expect(screen.getByRole("dialog", { name: T.cost.title })).toBeTruthy();
  });

  it("opens straight away when the store is not locked", async () => {
    host();
    setStores(false);
    render(<RecordsTab />);
    await settle();
    fireEvent.click(screen.getByText(T.records.costOpen));
    expect(screen.getByRole("dialog", { name: T.cost.title })).toBeTruthy();
  });

  it("leaves out people without a working day while the total counts every row", () => {
    staffStore.setState({ staff: [person(1, "花子"), person(2, "太郎")] });
    recordsStore.setState({
      report: report([], [costRow(1, 2, 20000), costRow(2, 0, 5000), costRow(9, 1, 100)], 25100),
    });
    render(<CostPanel onClose={() => undefined} />);
    const rows = screen.getAllByRole("row").slice(1);
    expect(rows.map((r) => r.querySelector("th")!.textContent)).toEqual(["花子さん", "さん"]);
    expect(screen.getByTestId("cost-total").textContent).toBe("25,100円");
    const extra = within(rows[0]).getByText("35円");
    expect(extra.title).toBe(T.cost.extraBreakdown("25円", "10円", "0円"));
  });

  // The dialog takes the focus into its field, so that the PIN is typed there and not beneath; Escape
  // and a press beside it close it.
  it("takes the focus into the PIN dialog, which Escape or a press beside closes", async () => {
    const onClose = vi.fn();
    render(<PinDialog onOk={() => undefined} onClose={onClose} />);
    const dialog = screen.getByRole("dialog", { name: T.pin.ask });
    expect(document.activeElement).toBe(within(dialog).getByLabelText(T.pin.ask));
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(onClose).toHaveBeenCalledOnce();
    await pressOnceSeen(dialog);
    expect(onClose).toHaveBeenCalledTimes(2);
  });
});
