import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { T } from "../../dictionary";
import { replacingData } from "../../frame/replacing";
import type { Store } from "../../frame/records";
import { monthStore } from "../../stores/monthStore";
import { installFakeHost, type FakeHost } from "../../testing/testBridge";
import { pageReload } from "../../frame/pageReload";
import { pressOnceSeen } from "../../testing/testQuestion";
import { StoreSwitcher } from "./StoreSwitcher";

async function settle() {
  await act(async () => {
    for (let i = 0; i < 8; i++) await Promise.resolve();
  });
}

const month0 = monthStore.getState();
const reload = vi.fn();
const store: Store = { name: "本店", openWeekdays: 127, openFrom: null, openTo: null, costLocked: false, setupStep: 9, hasPin: false };
const profiles = { activeId: 1, stores: [{ id: 1, name: "本店" }, { id: 2, name: "駅前店" }] };

beforeEach(() => {
  reload.mockReset();
  pageReload.run = reload;
  monthStore.setState({ ...month0, store }, true);
});
afterEach(() => {
  cleanup();
  delete window.__harvoBridge;
});

const argsOf = (h: FakeHost, name: string) => h.calls.filter((c) => c[0] === name).map((c) => c[1]);

async function show(answers: FakeHost["answers"], disabled = false) {
  const h = installFakeHost({ list_store_profiles: () => profiles, ...answers });
  const view = render(<StoreSwitcher disabled={disabled} />);
  await settle();
  return { h, view };
}

describe("store switcher", () => {
  it("marks the open store and switches to another, reloading the page", async () => {
    const { h } = await show({ switch_store_profile: () => null });
    const open = screen.getByRole("button", { name: "本店" });
    expect(open.getAttribute("aria-pressed")).toBe("true");
    fireEvent.click(screen.getByRole("button", { name: "駅前店" }));
    await settle();
    expect(argsOf(h, "switch_store_profile")).toEqual([{ id: 2 }]);
    expect(reload).toHaveBeenCalledTimes(1);
  });

  it("while disabled offers no switch and says where switching happens", async () => {
    await show({}, true);
    expect(screen.getByRole<HTMLButtonElement>("button", { name: "駅前店" }).disabled).toBe(true);
    expect(screen.getByText("シフト表で店舗を切り替えられます")).toBeTruthy();
  });

  it("reads the list again when the shop name or the disabled flag changes", async () => {
    const { h, view } = await show({});
    act(() => monthStore.setState({ store: { ...store, name: "本店2" } }));
    await settle();
    view.rerender(<StoreSwitcher disabled={true} />);
    await settle();
    expect(h.names().filter((n) => n === "list_store_profiles")).toHaveLength(3);
  });

  it("a failed switch shows the reason and stays", async () => {
    await show({ switch_store_profile: () => Promise.reject("この操作は複数店舗の管理画面から行ってください") });
    fireEvent.click(screen.getByRole("button", { name: "駅前店" }));
    await settle();
    expect(screen.getByRole("alert").textContent).toBe("この操作は複数店舗の管理画面から行ってください");
    expect(reload).not.toHaveBeenCalled();
    expect(screen.getByRole<HTMLButtonElement>("button", { name: "駅前店" }).disabled).toBe(false);
  });

  it.each([["", true], ["   ", true], ["\u3000", true], [" 北口店 ", false]])(
    "the add button with the name %j is disabled: %s",
    async (typed, off) => {
      await show({});
      fireEvent.click(screen.getByText("＋ 店舗を追加"));
      fireEvent.change(screen.getByLabelText("追加する店舗名"), { target: { value: typed } });
      expect(screen.getByRole<HTMLButtonElement>("button", { name: "追加してこの店舗を開く" }).disabled).toBe(off);
    },
  );

  it("adds a store under its trimmed name with Enter, then opens it", async () => {
    const { h } = await show({ create_store_profile: () => 3, switch_store_profile: () => null });
    fireEvent.click(screen.getByText("＋ 店舗を追加"));
    const field = screen.getByLabelText("追加する店舗名");
    expect(document.activeElement).toBe(field);
    fireEvent.change(field, { target: { value: "\u3000北口店 " } });
    fireEvent.keyDown(field, { key: "Enter" });
    await settle();
    expect(argsOf(h, "create_store_profile")).toEqual([{ name: "北口店" }]);
    expect(argsOf(h, "switch_store_profile")).toEqual([{ id: 3 }]);
    expect(h.names().filter((n) => n === "list_store_profiles")).toHaveLength(2);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(reload).toHaveBeenCalledTimes(1);
  });

  it("while another replacement waits, adds no store that its switch could not open", async () => {
    const { h } = await show({ create_store_profile: () => 3 });
    let release = () => undefined as void;
    const held = replacingData("restore", () => new Promise<void>((r) => (release = r)));
    fireEvent.click(screen.getByText("＋ 店舗を追加"));
    fireEvent.change(screen.getByLabelText("追加する店舗名"), { target: { value: "北口店" } });
    await pressOnceSeen(screen.getByRole("button", { name: "追加してこの店舗を開く" }));
    await settle();
    expect(argsOf(h, "create_store_profile")).toEqual([]);
    const dialog = screen.getByRole("dialog", { name: "管理する店舗を追加" });
    expect(dialog.textContent).toContain(T.change.anotherReplacing(T.change.replacements.restore.doing));
    release();
    await act(() => held);
    await pressOnceSeen(screen.getByRole("button", { name: "追加してこの店舗を開く" }));
    await settle();
    expect(argsOf(h, "create_store_profile")).toEqual([{ name: "北口店" }]);
  });

  it("a refused add keeps the dialog and its text, and shows the reason inside it", async () => {
    const { h } = await show({ create_store_profile: () => Promise.reject("店舗の追加は複数店舗の管理画面から行ってください") });
    fireEvent.click(screen.getByText("＋ 店舗を追加"));
    fireEvent.change(screen.getByLabelText("追加する店舗名"), { target: { value: "北口店" } });
    await pressOnceSeen(screen.getByRole("button", { name: "追加してこの店舗を開く" }));
    await settle();
    const dialog = screen.getByRole("dialog", { name: "管理する店舗を追加" });
    expect(dialog.textContent).toContain("店舗の追加は複数店舗の管理画面から行ってください");
    expect(screen.getByLabelText<HTMLInputElement>("追加する店舗名").value).toBe("北口店");
    expect(h.names()).not.toContain("switch_store_profile");
  });
});
