import { T } from "../../src/dictionary";
import type { Store } from "../../src/frame/records";
import { invokeInPage, openBrowser, SIZES, startServer, type Browser, type Server } from "./harness";
import { askRestore } from "./restoreFlow";

// A shop set up and the settings tab open on the backups card, in the real page against the real
// native core on a fresh data folder.
export interface BackupsCard {
  server: Server;
  browser: Browser;
  // A command called through the page's own bridge; a refusal throws.
  call(name: string, args?: unknown): Promise<unknown>;
  // Answers the file dialog with `path` and asks for a restore of it, as the user does.
  choose(path: string): Promise<void>;
  close(): Promise<void>;
}

export async function openBackupsCard(): Promise<BackupsCard> {
  const server = await startServer();
  const browser = await openBrowser(SIZES.normal.width, SIZES.normal.height);
  const page = browser.page;
  async function call(name: string, args: unknown = {}): Promise<unknown> {
    const answer = await invokeInPage(page, name, args);
    if ("err" in answer) throw new Error(`${name}: ${String(answer.err)}`);
    return answer.ok;
  }
  await page.goto(server.url);
  const store = (await call("get_store")) as Store;
  await call("save_store", { store: { ...store, name: "居酒屋 まる" } });
  await call("set_setup_step", { step: 9 });
  await page.reload();
  await page.getByRole("tab", { name: T.nav.settings }).click();
  await page.getByText(T.backup.title).waitFor();
  return {
    server,
    browser,
    call,
    async choose(path) {
      await askRestore(server, page, path);
    },
    async close() {
      await browser.close();
      await server.stop();
    },
  };
}
