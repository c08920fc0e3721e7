import { afterEach, describe, expect, it, vi } from "vitest";
import { T } from "../dictionary";
import { updateResultText } from "../screens/settings/updateTexts";
import { installFakeHost } from "../stores/testBridge";
import { savedBeforeLeaving } from "./leaving";
import { checkForUpdate, installUpdate } from "./update";

afterEach(() => {
  vi.useRealTimers();
  delete window.__harvoBridge;
});

describe("checkForUpdate", () => {
  it.each([
    ["no newer release", () => Promise.resolve(null), { kind: "latest" }, [null]],
    ["a newer release", () => Promise.resolve({ version: "2.0.1" }), { kind: "found", version: "2.0.1" }, ["2.0.1"]],
    ["a release without version", () => Promise.resolve({}), { kind: "found", version: "" }, [""]],
    ["a failed check", () => Promise.reject(new Error("offline")), { kind: "offline" }, []],
  ])("%s", async (_label, check, result, recorded) => {
    const host = installFakeHost({ update_state: () => ({}), update_checked: () => null });
    window.__harvoBridge!.checkUpdate = check;
    await expect(checkForUpdate()).resolves.toEqual(result);
    expect(host.calls.filter((c) => c[0] === "update_checked").map((c) => c[1].found)).toEqual(recorded);
  });

  it("is not ready when the update state cannot be read", async () => {
    installFakeHost({});
    await expect(checkForUpdate()).resolves.toEqual({ kind: "not_ready" });
  });

  it("gives up on a check that takes longer than five seconds", async () => {
    vi.useFakeTimers();
    installFakeHost({ update_state: () => ({}) });
    window.__harvoBridge!.checkUpdate = () => new Promise(() => {});
    const pending = checkForUpdate();
    await vi.advanceTimersByTimeAsync(5000);
    await expect(pending).resolves.toEqual({ kind: "offline" });
  });
});

describe("installUpdate", () => {
  it.each([
    ["ok", "ok"],
    ["no_space", "no_space"],
    ["something new", "failed"],
    [42, "failed"],
  ])("answer %j gives %s", async (reply, result) => {
    installFakeHost({ apply_update: () => reply });
    await expect(installUpdate()).resolves.toBe(result);
  });

  it("says why where a change it waited for was refused, and installs nothing", async () => {
    const host = installFakeHost({ apply_update: () => "ok" });
    void savedBeforeLeaving(Promise.reject(new Error("ほかのソフトがお店のデータを使っています。")));
    await expect(installUpdate()).resolves.toEqual({ refused: T.change.refusedBeforeReplacing([]) });
    expect(host.names()).toEqual([]);
    expect(updateResultText({ refused: T.change.refusedBeforeReplacing([]) })).toBe(T.change.refusedBeforeReplacing([]));
  });

  it("counts a refused installation as failed", async () => {
    installFakeHost({});
    await expect(installUpdate()).resolves.toBe("failed");
  });
});
