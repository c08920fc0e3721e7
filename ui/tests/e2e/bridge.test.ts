import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { invokeInPage, openBrowser, startServer, type Browser, type Server } from "./harness";
import "../../src/frame/bridge";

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
});
