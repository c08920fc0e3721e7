import { act, renderHook } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { useDraftRows } from "./useDraftRows";

describe("draft rows that save on leaving a field", () => {
  it("keeps the groups being edited when the list reloads", () => {
    const g = (id: number, name: string) => ({ id, name, roleIds: [], normal: 0, busy: 0, quiet: 0, sortOrder: id });
    const { result } = renderHook(() => useDraftRows<number, ReturnType<typeof g>>());
    act(() => result.current.edit(1, g(1, "打ち中")));
    const reloaded = [g(1, "新1"), g(2, "新2"), g(3, "新3")];
    expect(reloaded.map((row) => result.current.shown(row.id, row))).toEqual([g(1, "打ち中"), g(2, "新2"), g(3, "新3")]);
  });

  it("holds a row's text from the moment one of its fields takes the focus", () => {
    const { result } = renderHook(() => useDraftRows<number, string>());
    act(() => result.current.enter(1, "9:00"));
    expect(result.current.shown(1, "10:00")).toBe("9:00");
  });

  it.each([
    ["nothing was typed and the focus is elsewhere", "nothing", "stored"],
    ["more was typed into the row", "typed", "typed more"],
    ["the focus came back into the row", "entered", "typed"],
    ["its checks kept it from being sent", "kept", "typed"],
    ["the store refused it", "refused", "typed"],
  ])("after a save where %s, the row shows the right text", async (_, meanwhile, want) => {
    const { result } = renderHook(() => useDraftRows<number, string>());
    act(() => result.current.enter(1, "old"));
    act(() => result.current.edit(1, "typed"));
    let answer: (saved: boolean) => void = () => undefined;
    let refuse: (why: Error) => void = () => undefined;
    let sent = "";
    let saving: Promise<void> = Promise.resolve();
    act(() => {
      saving = result.current.leave(1, "old", (draft) => {
        sent = draft;
        return new Promise((resolve, reject) => {
          answer = resolve;
          refuse = reject;
        });
      });
    });
    if (meanwhile === "typed") act(() => result.current.edit(1, "typed more"));
    if (meanwhile === "entered") act(() => result.current.enter(1, "old"));
    await act(async () => {
      if (meanwhile === "refused") refuse(new Error("ほかのソフトがお店のデータを使っています。"));
      else answer(meanwhile !== "kept");
      await saving;
    });
    expect(sent).toBe("typed");
    expect(result.current.shown(1, "stored")).toBe(want);
  });
});
