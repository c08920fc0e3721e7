import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { T } from "../../dictionary";
import { getLegalSettings } from "../../frame/commands";
import type { Finding, LegalReport, Staff } from "../../frame/records";
import { useLoad } from "../../frame/useLoad";
import { monthStore } from "../../stores/monthStore";
import { recordsStore } from "../../stores/recordsStore";
import { staffStore } from "../../stores/staffStore";
import { installFakeHost, shopReadAnswers, type FakeHost } from "../../testing/testBridge";
import { pressOnceSeen } from "../../testing/testQuestion";
import { CostLockCard } from "./CostLockCard";
import { LegalReportPanel } from "./LegalReportPanel";
import { LegalSettingsCard } from "./LegalSettingsCard";

const month0 = monthStore.getState();
const staff0 = staffStore.getState();
const records0 = recordsStore.getState();

const settings = {
  dailyLimitMin: 480,
  weeklyLimitMin: 2400,
  specialWorkplace: false,
  weekStart: 1,
  breakTh1Min: 360,
  breakNeed1Min: 45,
  breakTh2Min: 480,
  breakNeed2Min: 60,
  holidayPerWeek: 1,
  legalHolidayWeekday: 0,
  nightFromMin: 1320,
  nightToMin: 1740,
  has36: true,
  otMonthLimitMin: 2700,
  otYearLimitMin: 21600,
  otMonthOverCount: 6,
  otYearStartMonth: null,
  specialClause: false,
  otYearSpecialMin: 43200,
  totalMonthLimitMin: 6000,
  totalAvgLimitMin: 4800,
  totalAvgMonths: 6,
  otOverThresholdMin: 3600,
  rateOvertime: 1.25,
  rateOvertimeOver: 1.5,
  rateNight: 0.25,
  rateHoliday: 1.35,
  minorAge: 18,
  flexWork: false,
};

async function settle() {
  await act(async () => {
    for (let i = 0; i < 6; i++) await Promise.resolve();
  });
}

// The card as a screen shows it: drawn from the settings that screen read.
function LegalCard(props: { onDirty?: (dirty: boolean) => void; onSaved?: () => void }) {
  return <LegalSettingsCard settings={useLoad("legal", getLegalSettings)} {...props} />;
}

function legalHost(over: FakeHost["answers"] = {}) {
  return installFakeHost({ get_legal_settings: () => settings, save_legal_settings: () => null, ...over });
}
const sent = (h: FakeHost) => h.calls.filter(([n]) => n === "save_legal_settings").map(([, a]) => a.pairs);

beforeEach(() => {
  monthStore.setState(month0, true);
  staffStore.setState(staff0, true);
  recordsStore.setState(records0, true);
});
afterEach(() => {
  cleanup();
  delete window.__harvoBridge;
});

describe("the labour-law settings card", () => {
  it("shows the load failure in place of the form, never usual values to save, and reads again", async () => {
    let readable = false;
    const h = legalHost({ get_legal_settings: () => (readable ? settings : Promise.reject("データベースを開けません")) });
    render(<LegalCard />);
    await settle();
    expect(screen.getByText(T.legal.title)).toBeTruthy();
    expect(screen.getByText("データベースを開けません")).toBeTruthy();
    expect(screen.queryByText(T.staffForm.save)).toBeNull();
    expect(screen.queryByLabelText(T.legal.weeklyPick44)).toBeNull();
    readable = true;
    fireEvent.click(screen.getByText(T.loadFailed.retry));
    await settle();
    expect(screen.getByLabelText(T.legal.weeklyPick44)).toBeTruthy();
    expect(h.names().filter((n) => n === "get_legal_settings")).toHaveLength(2);
  });

  it("sends only what changed: the 44-hour shop, no legal holiday, a typed limit", async () => {
    const h = legalHost();
    render(<LegalCard />);
    await settle();
    fireEvent.click(screen.getByLabelText(T.legal.weeklyPick44));
    fireEvent.click(within(screen.getByRole("radiogroup", { name: T.legal.legalHolidayWeekday })).getByText(T.legal.legalHolidayNone));
    fireEvent.change(screen.getByLabelText(T.legal.dailyLimit), { target: { value: "８．５" } });
    fireEvent.click(screen.getByText(T.staffForm.save));
    await settle();
    expect(sent(h)).toEqual([
      [
        ["daily_limit_min", "510"],
        ["weekly_limit_min", "2640"],
        ["special_workplace", "1"],
        ["legal_holiday_weekday", null],
      ],
    ]);
    expect(screen.getByRole("status").textContent).toBe(T.legal.saved);
    // Saved again without a change: nothing is sent, the saved text shows again.
    fireEvent.click(screen.getByText(T.staffForm.save));
    await settle();
    expect(sent(h)).toHaveLength(1);
    expect(screen.getByRole("status").textContent).toBe(T.legal.saved);
  });

  it("hides the agreement's details while unchecked, keeping their values", async () => {
    const h = legalHost();
    render(<LegalCard />);
    await settle();
    expect((screen.getByLabelText(T.legal.otYearStart) as HTMLSelectElement).value).toBe("4");
    fireEvent.change(screen.getByLabelText(T.legal.otYearStart), { target: { value: "10" } });
    fireEvent.click(screen.getByLabelText(T.legal.has36));
    expect(screen.queryByLabelText(T.legal.otYearStart)).toBeNull();
    expect(screen.queryByLabelText(T.legal.specialClause)).toBeNull();
    fireEvent.click(screen.getByLabelText(T.legal.has36));
    expect((screen.getByLabelText(T.legal.otYearStart) as HTMLSelectElement).value).toBe("10");
    fireEvent.click(screen.getByText(T.staffForm.save));
    await settle();
    expect(sent(h)).toEqual([[["ot_year_start_month", "10"]]]);
  });

  it("refuses a fractional age, naming it, and keeps what was typed after a native refusal", async () => {
    const h = legalHost({ save_legal_settings: () => Promise.reject("0より小さい数は入れられません") });
    render(<LegalCard />);
    await settle();
    fireEvent.change(screen.getByLabelText(T.legal.minorAge), { target: { value: "18.5" } });
    fireEvent.click(screen.getByText(T.staffForm.save));
    expect(screen.getByRole("alert").textContent).toBe(T.settingsInput.numberShape(T.legal.minorAge));
    expect(sent(h)).toEqual([]);
    fireEvent.change(screen.getByLabelText(T.legal.minorAge), { target: { value: "16" } });
    fireEvent.click(screen.getByText(T.staffForm.save));
    await settle();
    expect(screen.getByRole("alert").textContent).toBe(T.change.notSaved + "0より小さい数は入れられません");
    expect((screen.getByLabelText(T.legal.minorAge) as HTMLInputElement).value).toBe("16");
  });

  it("tells the company screen when it is dirty, and puts the saved values back on request", async () => {
    legalHost();
    const onDirty = vi.fn();
    render(<LegalCard onDirty={onDirty} onSaved={() => undefined} />);
    await settle();
    expect(onDirty).toHaveBeenLastCalledWith(false);
    fireEvent.change(screen.getByLabelText(T.legal.rateNight), { target: { value: "0.3" } });
    expect(onDirty).toHaveBeenLastCalledWith(true);
    fireEvent.click(screen.getByText("保存前の設定に戻す"));
    expect(onDirty).toHaveBeenLastCalledWith(false);
    expect((screen.getByLabelText(T.legal.rateNight) as HTMLInputElement).value).toBe("0.25");
  });

  it("shows the break rules read-only in hours", async () => {
    legalHost();
    render(<LegalCard />);
    await settle();
    expect(screen.getByText(T.legal.breakRule("6時間", "45分"))).toBeTruthy();
    expect(screen.getByText(T.legal.breakRule("8時間", "1時間"))).toBeTruthy();
  });
});

describe("the labour-law report panel", () => {
  const f = (kind: string, staffId: number, date: string | null, severity = "over"): Finding => ({
    kind,
    staffId,
    date,
    severity,
    count: 60,
    count2: 0,
    fromMin: null,
    toMin: null,
    otherStaffId: null,
    day: null,
    roleId: null,
    patternId: null,
    groupId: null,
    months: null,
  });
  const report = (over: Partial<LegalReport>): LegalReport => ({ findings: [], month: [], avgDetail: [], flexSkipped: false, no36: false, ...over });

  it("folds ten missing-agreement findings into one line", () => {
    recordsStore.setState({
      basis: "actual",
      legal: report({ no36: true, findings: Array.from({ length: 10 }, (_, i) => f("legal_no_36", i + 1, null)) }),
    });
    render(<LegalReportPanel onClose={() => undefined} />);
    expect(screen.getByText(T.legal.heading + "（" + T.legal.basisActual + "）")).toBeTruthy();
    expect(screen.getAllByRole("listitem")).toHaveLength(1);
    expect(screen.getByText(T.legal.sev.over)).toBeTruthy();
    expect(screen.getByText(T.legal.no36Notice)).toBeTruthy();
  });

  it("shows only the notes and the none line for an empty report", () => {
    recordsStore.setState({ basis: "plan", legal: report({ month: [{ staffId: 1, overtimeMin: 0, holidayWorkMin: 0, totalMin: 0, workMin: 0, days: 0, yearOvertimeMin: 0, overCount: 0 }] }) });
    render(<LegalReportPanel onClose={() => undefined} />);
    expect(screen.getByText(T.legal.none)).toBeTruthy();
    expect(screen.queryByRole("table")).toBeNull();
    expect(screen.queryByText(T.legal.avgDetailOpen)).toBeNull();
  });

  it("writes a person it does not know as さん alone, in the table and the averages", async () => {
    staffStore.setState({ staff: [{ id: 1, name: "花子", status: "active" } as Staff] });
    recordsStore.setState({
      legal: report({
        month: [
          { staffId: 1, overtimeMin: 90, holidayWorkMin: 0, totalMin: 90, workMin: 9600, days: 20, yearOvertimeMin: 600, overCount: 1 },
          { staffId: 8, overtimeMin: 0, holidayWorkMin: 0, totalMin: 0, workMin: 60, days: 1, yearOvertimeMin: 0, overCount: 0 },
        ],
        avgDetail: [{ staffId: 8, months: 2, avgMin: 4830, span: ["2026-04", "2026-03"] }],
      }),
    });
    const onClose = vi.fn();
    render(<LegalReportPanel onClose={onClose} />);
    const rows = screen.getAllByRole("row").slice(1).map((r) => [...r.children].map((c) => c.textContent));
    expect(rows).toEqual([
      ["花子さん", "160時間", "1時間30分", "0分", "1時間30分", "10時間", "1か月"],
      ["さん", "1時間", "0分", "0分", "0分", "0分", "0か月"],
    ]);
    await pressOnceSeen(screen.getByText(T.legal.avgDetailOpen));
    expect(screen.getByText("さん：" + T.legal.avgDetailRow(2, "80時間30分", "2026-04、2026-03"))).toBeTruthy();
    expect(screen.getByText(T.legal.avgDetailClose)).toBeTruthy();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(onClose).toHaveBeenCalledOnce();
  });
});

describe("the cost-lock card", () => {
  function lockHost(costLocked: boolean) {
    const store = { name: "まる", openWeekdays: 127, openFrom: null, openTo: null, costLocked, setupStep: 9, hasPin: costLocked };
    const h = installFakeHost({
      set_cost_lock: (a) => {
        store.costLocked = a.on as boolean;
        return null;
      },
      ...shopReadAnswers,
      get_store: () => ({ ...store }),
      get_scheduling_rules: () => null,
    });
    monthStore.setState({ store: { ...store } });
    return h;
  }

  it.each([
    ["abc", null, T.pin.tooShort],
    ["  ab  ", null, T.pin.tooShort],
    ["  2468  ", "2468", T.pin.turnedOn],
  ])("a PIN typed as %j sends %j", async (typed, pin, message) => {
    const h = lockHost(false);
    recordsStore.setState({ unlockedUntil: Date.now() + 60_000 });
    render(<CostLockCard />);
    fireEvent.change(screen.getByLabelText(T.pin.newPin), { target: { value: typed } });
    fireEvent.click(screen.getByText(T.pin.savePin));
    await settle();
    const calls = h.calls.filter(([n]) => n === "set_cost_lock").map(([, a]) => a);
    if (pin === null) {
      expect(calls).toEqual([]);
      expect(screen.getByRole("alert").textContent).toBe(message);
    } else {
      expect(calls).toEqual([{ on: true, pin }]);
      expect(screen.getByRole("status").textContent).toBe(message);
      expect(recordsStore.getState().unlockedUntil).toBe(0);
      expect(screen.getByText("🔒 " + T.pin.turnedOn)).toBeTruthy();
    }
  });

  it("turns the protection off without a PIN", async () => {
    const h = lockHost(true);
    render(<CostLockCard />);
    fireEvent.click(screen.getByText(T.pin.turnOff));
    await settle();
    expect(h.calls.find(([n]) => n === "set_cost_lock")?.[1]).toEqual({ on: false, pin: null });
    expect(screen.getByRole("status").textContent).toBe(T.pin.turnedOff);
    expect(screen.getByLabelText(T.pin.newPin)).toBeTruthy();
  });

  it.each([
    ["この操作は複数店舗の管理画面から行ってください", "この操作は複数店舗の管理画面から行ってください"],
    ["database is locked", T.err.busy],
  ])("a failed turning off (%j) shows that it was not saved and %j in the card, and keeps it locked", async (reply, shown) => {
    const h = lockHost(true);
    h.answers.set_cost_lock = () => {
      throw reply;
    };
    const until = Date.now() + 60_000;
    recordsStore.setState({ unlockedUntil: until });
    render(<CostLockCard />);
    fireEvent.click(screen.getByText(T.pin.turnOff));
    await settle();
    const card = screen.getByRole("region", { name: T.pin.setTitle });
    expect(within(card).getByRole("alert").textContent).toBe(T.change.notSaved + shown);
    expect(within(card).queryByRole("status")).toBeNull();
    expect(within(card).getByText("🔒 " + T.pin.turnedOn)).toBeTruthy();
    expect((within(card).getByText(T.pin.turnOff) as HTMLButtonElement).disabled).toBe(false);
    expect(recordsStore.getState().unlockedUntil).toBe(until);
    expect(h.names()).not.toContain("get_store");
  });
});
