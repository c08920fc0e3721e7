import { afterEach, describe, expect, it, vi } from "vitest";
import { T } from "../dictionary";
import { updateResultText } from "../screens/settings/updateTexts";
import { deferred, installFakeHost } from "../testing/testBridge";
import { replacingData } from "./replacing";
import { checkForUpdate, installUpdate, updateInstalled } from "./update";

afterEach(() => {
  vi.useRealTimers();
  updateInstalled.setState({ installed: false });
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
  ])("answer %j gives %s; only ok puts the new version in place, not offered again", async (reply, result) => {
    installFakeHost({ apply_update: () => reply });
    await expect(installUpdate()).resolves.toBe(result);
    expect(updateInstalled.getState().installed).toBe(result === "ok");
  });

  it("says why where another replacement is under way, and installs nothing", async () => {
    const host = installFakeHost({ apply_update: () => "ok" });
    const held = deferred<void>();
    const switching = replacingData("switch", () => held.promise);
    const refused = { refused: T.change.anotherReplacing(T.change.replacements.switch.doing) };
    await expect(installUpdate()).resolves.toEqual(refused);
    expect(host.names()).toEqual([]);
    expect(updateResultText(refused)).toBe(refused.refused);
    held.resolve();
    await switching;
  });

  it("counts a refused installation as failed", async () => {
    installFakeHost({});
    await expect(installUpdate()).resolves.toBe("failed");
  });
});
