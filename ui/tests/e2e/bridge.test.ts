import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { invokeInPage, openBrowser, startServer, type Browser, type Server } from "./harness";
import "../../src/frame/bridge";

// The test server's update check answers what the test sets: null, a release, or a failure.
async function setCheckAnswer(server: Server, answer: unknown) {
  const r = await fetch(new URL("__test/update-check", server.url), { method: "POST", body: JSON.stringify(answer) });
  expect(r.ok).toBe(true);
}

function checkInPage(browser: Browser) {
  return browser.page.evaluate(() =>
    window.__harvoBridge!.checkUpdate!().then(
      (ok) => ({ ok }),
      (err) => ({ err: String(err) }),
    ),
  );
}

describe("the page's bridge to the native core", () => {
  let server: Server;
  let browser: Browser;

  beforeAll(async () => {
    server = await startServer();
    browser = await openBrowser();
    await browser.page.goto(server.url);
  });

  afterAll(async () => {
    await browser?.close();
    await server?.stop();
  });

  it("serves the embedded page", async () => {
    await expect(browser.page.title()).resolves.toBe("ハルボ");
  });

  it("answers startup_trouble with null on a healthy data folder", async () => {
    await expect(invokeInPage(browser.page, "startup_trouble")).resolves.toEqual({ ok: null });
  });

  it("rejects a name that is no command with the not-found text", async () => {
    await expect(invokeInPage(browser.page, "nope_nope")).resolves.toEqual({ err: "Command nope_nope not found" });
  });

  it("answers null, a release, or rejects with the failure", async () => {
    await expect(checkInPage(browser)).resolves.toEqual({ ok: null });
    const release = { version: "1.4.0", notes: "より使いやすく", pub_date: "2026-01-05T00:00:00Z" };
    await setCheckAnswer(server, release);
    await expect(checkInPage(browser)).resolves.toEqual({ ok: release });
    await setCheckAnswer(server, { fail: "接続できません" });
    await expect(checkInPage(browser)).resolves.toEqual({ err: "接続できません" });
    await setCheckAnswer(server, null);
    await expect(checkInPage(browser)).resolves.toEqual({ ok: null });
  });

  it("records a find that update_state then reports", async () => {
    await setCheckAnswer(server, { version: "1.4.0" });
    const found = await checkInPage(browser);
    expect(found).toEqual({ ok: { version: "1.4.0" } });
    await expect(invokeInPage(browser.page, "update_checked", { found: "1.4.0" })).resolves.toEqual({ ok: null });
    const state = (await invokeInPage(browser.page, "update_state")) as { ok: Record<string, unknown> };
    expect(Object.keys(state.ok)).toEqual(["current", "checkOn", "lastChecked", "found", "shouldCheck", "canInstall", "blocked"]);
    expect(state.ok).toMatchObject({ current: "1.3.0", checkOn: true, found: "1.4.0", shouldCheck: false });
    expect(state.ok.lastChecked).toMatch(/^\d{4}-\d\d-\d\d$/);
  });
});
