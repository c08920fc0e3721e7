import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { T } from "../../dictionary";
import { staffStore } from "../../stores/staffStore";
import { installFakeHost } from "../../testing/testBridge";
import { pressOnceSeen } from "../../testing/testQuestion";
import { StaffTab } from "./StaffTab";

const staff0 = staffStore.getState();
const diskFailed = "店のデータを置いている場所から読み込めません。";
const flush = () =>
  act(async () => {
    for (let i = 0; i < 8; i++) await Promise.resolve();
  });

afterEach(() => {
  cleanup();
  staffStore.setState(staff0, true);
  delete window.__harvoBridge;
});

describe("the staff tab", () => {
  it("a member saved whose list then fails to be read is saved once: the editor closes and the list tells the failure", async () => {
    const stored: unknown[] = [];
    const h = installFakeHost({
      list_roles: () => [],
      list_staff: () => stored,
      save_staff: (a) => {
        stored.push({ ...(a.input as object), id: stored.length + 1, status: "active", roleIds: [] });
        return stored.length;
      },
    });
    render(<StaffTab />);
    await flush();
    fireEvent.click(screen.getAllByRole("button", { name: T.staff.add })[0]);
    const editor = within(screen.getByRole("dialog"));
    fireEvent.change(editor.getAllByRole("textbox")[0], { target: { value: "田中" } });
    h.answers.list_staff = () => Promise.reject(diskFailed);
    await pressOnceSeen(editor.getByRole("button", { name: T.staffForm.create }));
    await flush();

    expect(h.names().filter((n) => n === "save_staff")).toHaveLength(1);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.getByText(diskFailed).closest("[data-load-failed]")).toBeTruthy();
    expect(document.body.textContent).not.toContain(T.staff.emptyTitle);

    h.answers.list_staff = () => stored;
    fireEvent.click(screen.getByRole("button", { name: T.loadFailed.retry }));
    await flush();
    expect(screen.getByText(T.format.person("田中"))).toBeTruthy();
  });
});
