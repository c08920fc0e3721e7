import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { unsavedNow } from "./unsaved";
import { useDraftRows } from "./useDraftRows";

const BUSY = "ほかのソフトがお店のデータを使っています。";
const named = (key: number) => "行" + key;

afterEach(cleanup);

describe("draft rows that save on leaving a field", () => {
  it("keeps the groups being edited when the list reloads", () => {
    const g = (id: number, name: string) => ({ id, name, roleIds: [], normal: 0, busy: 0, quiet: 0, sortOrder: id });
    const { result } = renderHook(() => useDraftRows<number, ReturnType<typeof g>>(named));
    act(() => result.current.edit(1, g(1, "打ち中")));
    const reloaded = [g(1, "新1"), g(2, "新2"), g(3, "新3")];
    expect(reloaded.map((row) => result.current.shown(row.id, row))).toEqual([g(1, "打ち中"), g(2, "新2"), g(3, "新3")]);
  });

  it("holds a row's text from the moment one of its fields takes the focus", () => {
    const { result } = renderHook(() => useDraftRows<number, string>(named));
    act(() => result.current.enter(1, "9:00"));
    expect(result.current.shown(1, "10:00")).toBe("9:00");
  });

  it.each([
    ["nothing was typed and the focus is elsewhere", "nothing", "stored", null],
    ["more was typed into the row", "typed", "typed more", null],
    ["the focus came back into the row", "entered", "typed", null],
    ["its checks kept it from being sent", "kept", "typed", { text: "時間の形が違います", refused: false }],
    ["the store refused it", "refused", "typed", { text: BUSY, refused: true }],
  ])("after a save where %s, the row shows the right text and tells why beside it", async (_, meanwhile, want, told) => {
    const { result } = renderHook(() => useDraftRows<number, string>(named));
    act(() => result.current.enter(1, "old"));
    act(() => result.current.edit(1, "typed"));
    let answer: (saved: true | string) => void = () => undefined;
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
      if (meanwhile === "refused") refuse(new Error(BUSY));
      else answer(meanwhile === "kept" ? "時間の形が違います" : true);
      await saving;
    });
    expect(sent).toBe("typed");
    expect(result.current.shown(1, "stored")).toBe(want);
    if (told === null) expect(result.current.told(1)).toBeNull();
    else expect(result.current.told(1)).toMatchObject(told);
    // Only what the store refused is held unsaved, named as the row is.
    expect(unsavedNow().map((h) => [h.what, h.refused])).toEqual(meanwhile === "refused" ? [["行1", true]] : []);
  });

  // A refusal stays with its row until the row is stored, deleted or let go; a value the row's own
  // checks keep from being sent meanwhile stores nothing, so the refusal stays.
  it.each(["stored", "deleted", "let go"] as const)("a refused row is held until it is %s", async (end) => {
    let rows = [1, 2];
    const { result, rerender } = renderHook(() => useDraftRows<number, string>((key) => (rows.includes(key) ? named(key) : null)));
    const save = (answer: () => Promise<true | string>) => act(() => result.current.commit(1, "old", answer));
    act(() => result.current.edit(1, "new"));
    await save(() => Promise.reject(new Error(BUSY)));
    await save(() => Promise.resolve("時間の形が違います"));
    expect(result.current.told(1)).toMatchObject({ text: BUSY, refused: true });
    expect(unsavedNow().map((h) => h.what)).toEqual(["行1"]);
    if (end === "stored") await save(() => Promise.resolve(true));
    if (end === "deleted") {
      rows = [2];
      rerender();
    }
    if (end === "let go") act(() => unsavedNow()[0].letGo());
    expect(result.current.told(1)).toBeNull();
    expect(unsavedNow()).toEqual([]);
    if (end === "let go") expect(result.current.shown(1, "old")).toBe("old");
  });
});
