import { act, cleanup, fireEvent, render, renderHook, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { T } from "../dictionary";
import { deferred, refusedAs } from "../testing/testBridge";
import type { FailureCause } from "./errorText";
import { failedLoad, loaded, LOADING, loadOf, reloading, type Load, type ViewLoad } from "./load";
import { Loaded } from "./Loaded";
import { keyOf, useLoad } from "./useLoad";

const settle = () =>
  act(async () => {
    for (let i = 0; i < 5; i++) await Promise.resolve();
  });

afterEach(cleanup);

const view = <T,>(load: Load<T>, retry = vi.fn()): ViewLoad<T> => ({ load, retry });

describe("the one way a view is drawn from its loads", () => {
  // What is drawn for each combination of loads: only loads that all read draw the view.
  it.each<[string, Load<string>[], "view" | "waiting" | "failed"]>([
    ["every load read", [loaded("a"), loaded("b")], "view"],
    ["one still on its way", [loaded("a"), LOADING], "waiting"],
    ["one failed", [loaded("a"), failedLoad("読めません")], "failed"],
    ["one failed while another is on its way", [LOADING, failedLoad("読めません")], "failed"],
  ])("with %s, draws the %s", (_, loads, drawn) => {
    const draw = vi.fn(() => <p>中身</p>);
    render(<Loaded loads={loads.map((l) => view(l))}>{draw}</Loaded>);
    expect(screen.queryByText("中身") !== null).toBe(drawn === "view");
    expect(draw).toHaveBeenCalledTimes(drawn === "view" ? 1 : 0);
    expect(screen.queryByText(T.loadFailed.reading) !== null).toBe(drawn === "waiting");
    expect(screen.queryByText(T.loadFailed.retry) !== null).toBe(drawn === "failed");
  });

  it("draws from what each load read, in the order given", () => {
    render(
      <Loaded loads={[view(loaded(3)), view(loaded(["佐藤", "鈴木"]))]}>
        {(count, names) => <p>{count + "人: " + names.join("・")}</p>}
      </Loaded>,
    );
    expect(screen.getByText("3人: 佐藤・鈴木")).toBeTruthy();
  });

  it("reads every failed part again, and only those, from one retry", () => {
    const loads = [view(failedLoad("一つ目")), view(loaded("読めた")), view(failedLoad("二つ目"))];
    render(<Loaded loads={loads}>{() => null}</Loaded>);
    expect(screen.getByText("一つ目")).toBeTruthy();
    fireEvent.click(screen.getByText(T.loadFailed.retry));
    expect(loads.map((l) => vi.mocked(l.retry).mock.calls.length)).toEqual([1, 0, 1]);
  });

  it("tells a failure in the place's own form where one is given", () => {
    const retry = vi.fn();
    render(
      <table>
        <tbody>
          <Loaded loads={[view(failedLoad("行が読めません"), retry)]} failed={(error, again) => <tr><td onClick={again}>{error}</td></tr>}>
            {() => null}
          </Loaded>
        </tbody>
      </table>,
    );
    fireEvent.click(screen.getByText("行が読めません"));
    expect(retry).toHaveBeenCalledOnce();
    expect(document.querySelector("[data-load-failed]")).toBeNull();
  });
});

describe("what the failure card adds to the failure's own words", () => {
  // The kind the core told beside its sentence decides the advice, never the words: one sentence,
  // told with each kind, as the host's bridge rejects it.
  const said = "本店の暗証番号を確認してください";
  it.each<[string, FailureCause | undefined, boolean, boolean]>([
    ["a store another program holds", "busy", true, true],
    ["a refusal of what was asked (a wrong PIN)", "refused", false, false],
    ["a failing place of the store", "place", false, false],
    ["a failure told no further", "failed", false, true],
    ["a failure told with no kind", undefined, false, true],
  ])("for %s: the guess that another program holds the data %s, to wait %s", (_, cause, inUse, wait) => {
    const load = failedLoad(cause === undefined ? said : refusedAs(said, cause));
    render(<Loaded loads={[view(load)]}>{() => null}</Loaded>);
    // Announced as it appears, whatever its kind.
    expect(screen.getByRole("alert").textContent).toContain(said);
    expect(screen.queryByText(T.loadFailed.body) !== null).toBe(inUse);
    expect(screen.queryByText(T.loadFailed.what) !== null).toBe(wait);
  });
});

describe("a store's load of what is on screen", () => {
  it("is read only for the thing it read, and a reload of the same thing keeps what is shown", () => {
    expect(loadOf(loaded("2027-1"), "2027-1")).toEqual(loaded("2027-1"));
    expect(loadOf(loaded("2027-1"), "2027-2")).toBe(LOADING);
    expect(loadOf(failedLoad("x"), "2027-2").kind).toBe("failed");
    expect(reloading(loaded("2027-1"), "2027-1")).toEqual(loaded("2027-1"));
    expect(reloading(loaded("2027-1"), "2027-2")).toBe(LOADING);
    expect(reloading(failedLoad("x"), "2027-1")).toBe(LOADING);
  });
});

describe("a view's own load", () => {
  it("never draws, for one render, the old key's answer under the new key", async () => {
    // Every render as the view sees it: the key it is drawn for, and what it is drawn from.
    const drawn: [string, Load<string>][] = [];
    const { rerender } = renderHook(
      ({ key }) => {
        const read = useLoad(key, () => Promise.resolve(key + "の答え"));
        drawn.push([key, read.load]);
        return read;
      },
      { initialProps: { key: "1月" } },
    );
    await settle();
    rerender({ key: "2月" });
    await settle();
    expect(drawn.filter(([key, load]) => load.kind === "loaded" && load.data !== key + "の答え")).toEqual([]);
    expect(drawn.map(([key, load]) => key + ":" + load.kind)).toContain("2月:loading");
    expect(drawn.at(-1)).toEqual(["2月", loaded("2月の答え")]);
  });

  it("waits for a new key, drops the answer of an older one, and reads again on retry", async () => {
    const answers = new Map([
      ["1月", deferred<string>()],
      ["2月", deferred<string>()],
    ]);
    let calls = 0;
    const ask = vi.fn((key: string) => {
      calls++;
      return calls > 2 ? Promise.reject("読めません") : answers.get(key)!.promise;
    });
    const { result, rerender } = renderHook(({ key }) => useLoad(key, () => ask(key)), { initialProps: { key: "1月" } });
    expect(result.current.load).toBe(LOADING);
    rerender({ key: "2月" });
    answers.get("1月")!.resolve("一月の答え");
    await settle();
    expect(result.current.load).toBe(LOADING);
    answers.get("2月")!.resolve("二月の答え");
    await settle();
    expect(result.current.load).toEqual(loaded("二月の答え"));
    act(() => void result.current.retry());
    await settle();
    expect(result.current.load).toEqual({ kind: "failed", error: "読めません" });
  });

  it("keeps the answer of the latest read when an earlier one of the same key comes later", async () => {
    const reads = [deferred<string>(), deferred<string>()];
    let n = 0;
    const { result } = renderHook(() => useLoad("1月", () => reads[n++].promise));
    act(() => void result.current.retry());
    reads[1].resolve("読み直した答え");
    await settle();
    reads[0].resolve("前の答え");
    await settle();
    expect(result.current.load).toEqual(loaded("読み直した答え"));
  });

  it("reads again on a new version or a retry keeping what was read, until a failure is told", async () => {
    const reads: ReturnType<typeof deferred<string>>[] = [];
    const ask = () => {
      reads.push(deferred<string>());
      return reads[reads.length - 1].promise;
    };
    const { result, rerender } = renderHook(({ key, version }) => useLoad(key, ask, version), {
      initialProps: { key: "1月", version: 0 },
    });
    reads[0].resolve("一回目");
    await settle();
    rerender({ key: "1月", version: 1 });
    expect(result.current.load).toEqual(loaded("一回目"));
    reads[1].resolve("二回目");
    await settle();
    expect(result.current.load).toEqual(loaded("二回目"));
    act(() => void result.current.retry());
    expect(result.current.load).toEqual(loaded("二回目"));
    reads[2].reject("読めません");
    await settle();
    expect(result.current.load).toEqual({ kind: "failed", error: "読めません" });
    act(() => void result.current.retry());
    expect(result.current.load).toBe(LOADING);
    reads[3].resolve("三回目");
    await settle();
    rerender({ key: "2月", version: 1 });
    expect(result.current.load).toBe(LOADING);
    expect(reads).toHaveLength(5);
  });

  it("waits without asking while there is nothing to ask, and asks once there is", async () => {
    const ask = vi.fn(() => Promise.resolve("答え"));
    const { result, rerender } = renderHook(({ ready }) => useLoad("1月", ready ? ask : null), { initialProps: { ready: false } });
    await settle();
    expect(result.current.load).toBe(LOADING);
    expect(ask).not.toHaveBeenCalled();
    rerender({ ready: true });
    await settle();
    expect(result.current.load).toEqual(loaded("答え"));
    rerender({ ready: false });
    expect(result.current.load).toBe(LOADING);
  });

  it("keys objects by who they are and plain values by their text", () => {
    const list = [1];
    expect(keyOf(2027, list, null)).toBe(keyOf(2027, list, null));
    expect(keyOf(2027, list)).not.toBe(keyOf(2027, [1]));
    expect(keyOf("a", 1)).not.toBe(keyOf("a", 2));
  });
});
