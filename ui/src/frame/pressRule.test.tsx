import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { useState, type ReactElement } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { T } from "../dictionary";
import { CT } from "../dictionary/company";
import { CompanyStartCard } from "../screens/company/frame/CompanyStartCard";
import { ConfirmOp } from "../screens/company/frame/ConfirmOp";
import { PinDialog } from "../screens/records/PinDialog";
import { CarryDialog } from "../screens/shift/CarryDialog";
import { MakeDialog } from "../screens/shift/MakeDialog";
import { ShiftCopiesDialog } from "../screens/shift/ShiftCopiesDialog";
import { BackupsCard } from "../screens/store/BackupsCard";
import { StoreSwitcher } from "../screens/store/StoreSwitcher";
import { monthStore } from "../stores/monthStore";
import { deferred, installFakeHost, markLoaded, storesAsStarted, type FakeHost } from "../testing/testBridge";
import { seenOnce } from "../testing/testQuestion";
import { askToGoOn } from "./goOnAsking";
import { GoOnQuestion } from "./GoOnQuestion";
import { saveStore } from "./commands";
import { ModalQuestion } from "./ModalQuestion";
import { pageReload } from "./pageReload";
import { SEEN_AFTER_MS } from "./pressRule";

// Each confirmation of the page, raised as the user raises it (a press on a spot of the page), with
// the button that goes on and what going on sends (or, for a question the page asks itself, whether
// it was answered).
interface Confirmation {
  reads?: FakeHost["answers"];
  // Draws what raises it; `raise` then brings it up from there: by default a press on 出す.
  draw: () => ReactElement;
  raise?: () => Promise<void>;
  goOn: () => HTMLElement;
  // How often going on happened.
  went: (host: FakeHost) => number;
}

const shop = { name: "本店", openWeekdays: 127, openFrom: 540, openTo: 1080, costLocked: false, setupStep: 9, hasPin: false };
const sent = (command: string) => (host: FakeHost) => host.names().filter((n) => n === command).length;
const settle = () => act(() => vi.advanceTimersByTimeAsync(50));
const button = (name: string) => screen.getByRole("button", { name });
// A press on the page at a spot of its own, as the press that raises a dialog is.
const pressAt = async (target: Element, x = 40, y = 300) => {
  fireEvent.pointerDown(target, { clientX: x, clientY: y });
  fireEvent.click(target, { detail: 1, clientX: x, clientY: y });
  await settle();
};

// A dialog the page opens from a button (a toolbar's, say).
function Opens({ dialog }: { dialog: () => ReactElement }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        出す
      </button>
      {open && dialog()}
    </>
  );
}
const opened = (dialog: () => ReactElement) => () => <Opens dialog={dialog} />;

// A page's delete question, raised by its row's button.
function DeleteRow({ onDelete }: { onDelete: () => void }) {
  const [asking, setAsking] = useState(false);
  return (
    <>
      <button type="button" onClick={() => setAsking(true)}>
        消す
      </button>
      {asking && <ModalQuestion body="消してよろしいですか。" danger onOk={onDelete} onCancel={() => setAsking(false)} />}
    </>
  );
}

let deleted = 0;
let answered: boolean[] = [];
const confirmations: Record<string, Confirmation> = {
  "a delete question": {
    draw: () => <DeleteRow onDelete={() => void deleted++} />,
    raise: () => pressAt(button("消す")),
    goOn: () => button(T.confirm.ok),
    went: () => deleted,
  },
  "the question before going on without a refused change": {
    draw: () => <GoOnQuestion />,
    raise: async () => {
      // Asked as a press on another store (out of this page) asks it.
      await pressAt(document.body);
      void askToGoOn("店舗を切り替える", [{ what: "佐藤さん 5月1日", screen: null, refused: true, lostWith: "page", typedDroppedOnLeaving: false, key: "1", letGo: () => undefined }]).then((a) =>
        answered.push(a),
      );
      await settle();
    },
    goOn: () => button(T.change.goOn("店舗を切り替える")),
    went: () => answered.filter(Boolean).length,
  },
  "company mode's confirmation of an operation": {
    reads: { company_command: () => ({ revision: 1, stores: [], history: [] }) },
    draw: opened(() => <ConfirmOp pending={{ title: CT.frame.generateTitle, body: CT.frame.generateBody, op: "generate", payload: {} }} onClose={() => undefined} />),
    goOn: () => button(CT.frame.confirmRun),
    went: sent("company_command"),
  },
  "the start of company mode": {
    reads: { company_enable: () => null },
    draw: () => <CompanyStartCard />,
    raise: () => pressAt(button(CT.start.open)),
    goOn: () => button(CT.start.start),
    went: sent("company_enable"),
  },
  "the PIN dialog": {
    reads: { check_pin: () => false },
    draw: opened(() => <PinDialog onOk={() => undefined} onClose={() => undefined} />),
    raise: async () => {
      await pressAt(button("出す"));
      fireEvent.change(screen.getByRole("dialog").querySelector("input")!, { target: { value: "1234" } });
      await settle();
    },
    goOn: () => button(T.pin.ok),
    went: sent("check_pin"),
  },
  "the make dialog": {
    reads: { diagnose_before: () => [], make_shift: () => new Promise(() => undefined) },
    draw: opened(() => <MakeDialog onClose={() => undefined} onShowConcerns={() => undefined} />),
    goOn: () => button(T.make.go),
    went: sent("make_shift"),
  },
  "the carry dialog": {
    reads: { carry_preview: () => ({ fromYear: 2026, fromMonth: 4, lastCount: 3, draftCount: 3 }), carry_last_month: () => new Promise(() => undefined) },
    draw: opened(() => <CarryDialog onClose={() => undefined} onShowConcerns={() => undefined} />),
    goOn: () => button(T.carry.go),
    went: sent("carry_last_month"),
  },
  "the month's copies": {
    reads: {
      list_shift_backups: () => [{ id: 4, note: "シフトを作る", createdAt: "2026-04-20 10:00", rows: 3 }],
      restore_shift_backup: () => new Promise(() => undefined),
    },
    draw: opened(() => <ShiftCopiesDialog onClose={() => undefined} />),
    goOn: () => button(T.shiftBackup.restore),
    went: sent("restore_shift_backup"),
  },
  "the store added": {
    reads: { list_store_profiles: () => ({ activeId: 1, stores: [{ id: 1, name: "本店" }] }), create_store_profile: () => new Promise(() => undefined) },
    draw: () => <StoreSwitcher disabled={false} />,
    raise: async () => {
      await pressAt(button("＋ 店舗を追加"));
      fireEvent.change(screen.getByRole("textbox", { name: "追加する店舗名" }), { target: { value: "三号店" } });
      await settle();
    },
    goOn: () => button("追加してこの店舗を開く"),
    went: sent("create_store_profile"),
  },
  "the restore of a copy": {
    reads: {
      list_auto_backups: () => [{ path: "/d/backup/auto-2026-05-01_0900.hrvbk", madeAt: "2026-05-01_0900", bytes: 10, auto: true }],
      check_backup: () => ({ kind: "ok", version: 14, staff: 2, shifts: 3 }),
      restore_backup: () => new Promise(() => undefined),
    },
    draw: () => <BackupsCard />,
    raise: () => pressAt(button(T.backup.autoRestore)),
    goOn: () => button(T.backup.confirmYes),
    went: sent("restore_backup"),
  },
};

// The presses that must answer nothing, and the one that answers: each made on the button that goes
// on, once the dialog has shown.
type Press = (goOn: HTMLElement, queued: Event) => Promise<void>;
const presses: Record<string, { answers: boolean; press: Press }> = {
  // Made while the window waited (it reaches the page only now), before the dialog could be seen.
  "a press queued before it showed": {
    answers: false,
    press: async (goOn, queued) => {
      await seenOnce(goOn);
      goOn.dispatchEvent(queued);
      fireEvent.click(goOn, { detail: 1 });
    },
  },
  "a second press on the spot that raised it": {
    answers: false,
    press: async (goOn) => {
      await seenOnce(goOn);
      fireEvent.pointerDown(goOn, { clientX: 40, clientY: 300 });
      fireEvent.click(goOn, { detail: 1, clientX: 40, clientY: 300 });
    },
  },
  "the second press of a double-click": {
    answers: false,
    press: async (goOn) => {
      await seenOnce(goOn);
      fireEvent.pointerDown(goOn, { clientX: 500, clientY: 100 });
      fireEvent.click(goOn, { detail: 2, clientX: 500, clientY: 100 });
    },
  },
  "a key held down from before": {
    answers: false,
    press: async (goOn) => {
      fireEvent.keyDown(goOn, { key: "Enter" });
      await seenOnce(goOn);
      fireEvent.keyDown(goOn, { key: "Enter", repeat: true });
      fireEvent.click(goOn, { detail: 0 });
      fireEvent.keyUp(goOn, { key: "Enter" });
    },
  },
  "a quick press": {
    answers: false,
    press: async (goOn) => {
      await act(() => vi.advanceTimersByTimeAsync(SEEN_AFTER_MS / 2));
      fireEvent.pointerDown(goOn, { clientX: 500, clientY: 100 });
      fireEvent.click(goOn, { detail: 1, clientX: 500, clientY: 100 });
    },
  },
  "a deliberate press": {
    answers: true,
    press: async (goOn) => {
      await seenOnce(goOn);
      fireEvent.pointerDown(goOn, { clientX: 500, clientY: 100 });
      fireEvent.click(goOn, { detail: 1, clientX: 500, clientY: 100 });
    },
  },
  "a deliberate key": {
    answers: true,
    press: async (goOn) => {
      await seenOnce(goOn);
      fireEvent.keyDown(goOn, { key: "Enter" });
      fireEvent.click(goOn, { detail: 0 });
      fireEvent.keyUp(goOn, { key: "Enter" });
    },
  },
};

let host: FakeHost;
beforeEach(() => {
  vi.useFakeTimers();
  pageReload.run = vi.fn();
  deleted = 0;
  answered = [];
  monthStore.setState({ year: 2026, month: 5 });
});
afterEach(() => {
  cleanup();
  vi.clearAllTimers();
  vi.useRealTimers();
  storesAsStarted();
});

// Only a press aimed at the dialog answers it: one made after it could be read, on purpose.
describe("which presses answer a confirmation", () => {
  const cases = Object.keys(confirmations).flatMap((c) => Object.keys(presses).map((p) => [c, p] as const));

  it.each(cases)("%s, %s", async (name, pressName) => {
    const c = confirmations[name];
    const p = presses[pressName];
    host = installFakeHost({ diagnose_before: () => [], ...c.reads });
    markLoaded();
    render(c.draw());
    await settle();
    // A press made now, before the dialog is raised, that the page hears only later.
    const queued = new MouseEvent("pointerdown", { bubbles: true, clientX: 500, clientY: 100 });
    await (c.raise ?? (() => pressAt(button("出す"))))();
    await p.press(c.goOn(), queued);
    await settle();
    expect(c.went(host)).toBe(p.answers ? 1 : 0);
  });

  // In the window nothing is drawn while a save is served: a dialog shown meanwhile is seen only
  // once it has answered, and takes no press until then.
  it("takes no press while a save of the page is on its way, and takes one once it has answered", async () => {
    const save = deferred<unknown>();
    host = installFakeHost({ save_store: () => save.promise });
    render(<DeleteRow onDelete={() => void deleted++} />);
    const saving = saveStore({ ...shop });
    await settle();
    await pressAt(button("消す"));
    await act(() => vi.advanceTimersByTimeAsync(5 * SEEN_AFTER_MS));
    const goOn = button(T.confirm.ok);
    expect(goOn.closest("dialog")!.getAttribute("aria-disabled")).toBe("true");
    fireEvent.click(goOn, { detail: 1 });
    expect(deleted).toBe(0);
    save.resolve(null);
    await saving;
    await seenOnce(goOn);
    fireEvent.pointerDown(goOn, { clientX: 500, clientY: 100 });
    fireEvent.click(goOn, { detail: 1 });
    expect(deleted).toBe(1);
  });

  // A press beside a question answers nothing, and leaves the focus where it was.
  it("answers nothing by a press beside it, and keeps the focus where it was", async () => {
    host = installFakeHost({});
    render(<DeleteRow onDelete={() => void deleted++} />);
    await pressAt(button("消す"));
    const dialog = screen.getByRole("dialog");
    await seenOnce(button(T.confirm.ok));
    const focused = document.activeElement;
    expect(fireEvent.pointerDown(dialog, { clientX: 5, clientY: 5 })).toBe(false);
    fireEvent.click(dialog, { detail: 1 });
    expect(screen.getByRole("dialog")).toBe(dialog);
    expect(document.activeElement).toBe(focused);
    expect(within(dialog).getByRole("button", { name: T.confirm.cancel })).toBe(focused);
    expect(deleted).toBe(0);
  });
});
