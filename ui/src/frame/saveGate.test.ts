import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { T } from "../dictionary";
import { deferred, installFakeHost, type FakeHost } from "../testing/testBridge";
import { invokeCommand, invokeDirect, setCommandInterceptor } from "./bridge";
import { companyCommand, listPatterns, savePattern, saveStore, switchStoreProfile, updateChecked } from "./commands";
import { pageReload, startPageOver, takeSaidBeforeReload } from "./pageReload";
import { replacingData } from "./replacing";
import { SaveRefused } from "./saveGate";
import { allAnswered, savesWaiting } from "./savesOnTheirWay";

const pattern = { id: 10, name: "早番", startMin: 540, endMin: 1020, breakMin: 45 };
const shop = { name: "本店", openWeekdays: 127, openFrom: 540, openTo: 1080, costLocked: false, setupStep: 9, hasPin: false };
const flush = async () => {
  for (let i = 0; i < 10; i++) await Promise.resolve();
};

let host: FakeHost;
let switched: ReturnType<typeof deferred<unknown>>;
beforeEach(() => {
  switched = deferred<unknown>();
  pageReload.run = vi.fn();
  host = installFakeHost({
    save_pattern: () => 11,
    save_store: () => null,
    list_patterns: () => [pattern],
    switch_store_profile: () => switched.promise,
    company_command: () => ({ revision: 2, value: 11 }),
  });
  takeSaidBeforeReload();
});
afterEach(() => {
  setCommandInterceptor(null);
  delete window.__harvoBridge;
});

// The switch, as the store bar runs it: the page starts over once the other store is open.
const switching = () =>
  replacingData("switch", async () => {
    await switchStoreProfile(2);
    startPageOver();
  });

// Every save passes one gate: once the command that replaces the data shown has been sent, a save
// would be served after it (the window serves one command at a time), on the data put in its place.
describe("a save asked while the data shown is being replaced", () => {
  // Whatever screen makes it, through whatever command: a store's own, or company mode's store
  // method, redirected to one of its stores.
  it.each([
    ["a pattern renamed on シフトの条件", () => savePattern({ ...pattern, name: "朝番" }), "save_pattern"],
    ["お店のこと saved", () => saveStore(shop), "save_store"],
    [
      "a pattern renamed in company mode",
      () => {
        setCommandInterceptor((name, args) => (name === "save_pattern" ? companyCommand("config", 2026, 5, { storeId: 1, method: name, args }, 1) : null));
        return invokeCommand("save_pattern", { pattern: { ...pattern, name: "朝番" } });
      },
      "company_command",
    ],
  ])("is held, and refused once another store is open: %s never reaches it", async (_, save, command) => {
    const replacing = switching();
    await flush();
    expect(host.names()).toEqual(["switch_store_profile"]);
    const saved = save();
    saved.catch(() => undefined);
    await flush();
    expect(host.names()).toEqual(["switch_store_profile"]);
    switched.resolve(null);
    await replacing;
    await expect(saved).rejects.toBeInstanceOf(SaveRefused);
    await expect(saved).rejects.toThrow(T.change.replacing);
    expect(host.names()).not.toContain(command);
    // Told on the page that follows, where this one goes.
    expect(takeSaidBeforeReload()).toBe(T.change.replacing);
  });

  it("is sent as asked once the replacement ended without replacing anything", async () => {
    const replacing = switching();
    await flush();
    const saved = saveStore(shop);
    await flush();
    switched.reject(new Error("二号店を開けませんでした。"));
    await expect(replacing).rejects.toThrow("二号店を開けませんでした。");
    await expect(saved).resolves.toBeNull();
    expect(host.names()).toEqual(["switch_store_profile", "save_store"]);
  });

  it("is waited for by the close and every replacement, whichever screen made it", async () => {
    const answer = deferred<unknown>();
    host.answers.save_store = () => answer.promise;
    const saved = saveStore(shop);
    expect(savesWaiting()).toBe(1);
    let answered = false;
    const all = allAnswered().then(() => void (answered = true));
    await flush();
    expect(answered).toBe(false);
    answer.resolve(null);
    await Promise.all([saved, all]);
    expect(savesWaiting()).toBe(0);
  });

  // The update check's note of when it looked is the program's own, no change of the user's: held
  // and dropped as a save is, but not told on the page that follows.
  it("drops the program's own note unsaid, where a user's save is told", async () => {
    host.answers.update_checked = () => null;
    const replacing = switching();
    await flush();
    const noted = updateChecked("1.5.0");
    noted.catch(() => undefined);
    switched.resolve(null);
    await replacing;
    await expect(noted).rejects.toBeInstanceOf(SaveRefused);
    expect(host.names()).not.toContain("update_checked");
    expect(takeSaidBeforeReload()).toBeNull();
  });

  it("lets reads through meanwhile, and refuses every save once the page has been sent away", async () => {
    const replacing = switching();
    await flush();
    await expect(listPatterns()).resolves.toEqual([pattern]);
    switched.resolve(null);
    await replacing;
    await expect(saveStore(shop)).rejects.toThrow(T.change.replacing);
    expect(host.names()).toEqual(["switch_store_profile", "list_patterns"]);
  });

  // A replacing command goes only as its replacement runs, after every save before it.
  it("sends no replacing command outside its replacement", async () => {
    await expect(invokeDirect("switch_store_profile", { id: 2 })).rejects.toThrow();
    expect(host.names()).toEqual([]);
  });
});
