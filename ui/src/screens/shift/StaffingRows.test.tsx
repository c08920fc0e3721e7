import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, expect, it } from "vitest";
import { monthStore } from "../../stores/monthStore";
import { shiftTableStore } from "../../stores/shiftTableStore";
import { deferred, installFakeHost } from "../../testing/testBridge";
import type { DayStaffing } from "./monthRecords";
import { StaffingRows } from "./StaffingRows";
import { staffingTexts as S } from "./staffingTexts";

const settle = () =>
  act(async () => {
    for (let i = 0; i < 5; i++) await Promise.resolve();
  });

const day = (missing: number): DayStaffing => ({
  day: 1,
  date: "2027-01-01",
  timed: false,
  need: 2,
  assigned: 2 - missing,
  missing,
  rows: [],
  openingHours: null,
  profileName: null,
});

const month0 = monthStore.getState();
const shifts0 = shiftTableStore.getState();
beforeEach(() => monthStore.setState({ year: 2027, month: 1 }));
afterEach(() => {
  cleanup();
  monthStore.setState(month0, true);
  shiftTableStore.setState(shifts0, true);
  delete window.__harvoBridge;
});

it("keeps the footer and the open day while an edit reads the rows again, and tells a failed read", async () => {
  let answer: Promise<DayStaffing[]> = Promise.resolve([day(1)]);
  installFakeHost({ staffing_detail: () => answer });
  render(
    <table>
      <tfoot>
        <StaffingRows dayIndexes={[0]} wholeMonth showRole={false} />
      </tfoot>
    </table>,
  );
  await settle();
  fireEvent.click(screen.getByText(S.short(1)));
  const dialog = () => document.querySelector("[data-screen=day-staffing]");
  expect(dialog()).not.toBeNull();

  const next = deferred<DayStaffing[]>();
  answer = next.promise;
  act(() => shiftTableStore.setState({ assignments: [] }));
  expect(screen.getByText(S.short(1))).toBeTruthy();
  expect(dialog()).not.toBeNull();
  next.resolve([day(0)]);
  await settle();
  expect(screen.getByText(S.detail)).toBeTruthy();
  expect(dialog()).not.toBeNull();

  answer = Promise.reject("読めません");
  act(() => shiftTableStore.setState({ assignments: [] }));
  await settle();
  expect(screen.getByText("読めません")).toBeTruthy();
  expect(dialog()).toBeNull();
});
