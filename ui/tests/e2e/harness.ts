import { spawn, type ChildProcess } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";
import { chromium, type BrowserContext, type Page } from "playwright-core";

export type { Page };

const here = dirname(fileURLToPath(import.meta.url));
export const repoRoot = resolve(here, "../../..");
export const buildDir = process.env.HARVO_BUILD_DIR ?? join(repoRoot, "build");
export const artifactsDir = join(repoRoot, "artifacts");

export interface Server {
  url: string;
  dataDir: string;
  // Sends the server a signal (the failing-disk library's switch, say).
  signal(name: NodeJS.Signals): void;
  stop(): Promise<void>;
}

export function freshDataDir(): string {
  return mkdtempSync(join(tmpdir(), "harvo-e2e-"));
}

// Starts the real native core on a data folder; resolves once it prints its URL. A folder made here
// goes when the server stops; a given one is the caller's. `env` is added to the server's own.
// `asNobody` runs it as another, ordinary user of the machine (only root may), whom rights refuse.
export async function startServer(given?: string, env: Record<string, string> = {}, asNobody = false): Promise<Server> {
  const dataDir = given ?? freshDataDir();
  const program = join(buildDir, "harvo-testserver");
  const args = ["--data-dir", dataDir, "--port", "0"];
  const asUser = ["--reuid=nobody", "--regid=nogroup", "--clear-groups"];
  const child: ChildProcess = spawn(asNobody ? "setpriv" : program, asNobody ? [...asUser, program, ...args] : args, {
    stdio: ["ignore", "pipe", "pipe"],
    env: { ...process.env, ...env },
  });
  let stderr = "";
  child.stderr!.on("data", (d) => (stderr += d));
  const url = await new Promise<string>((resolveUrl, reject) => {
    const lines = createInterface({ input: child.stdout! });
    lines.once("line", (line) => resolveUrl(line.trim()));
    child.once("exit", (code) => reject(new Error(`harvo-testserver ended (${code}): ${stderr}`)));
  });
  return {
    url,
    dataDir,
    signal(name) {
      child.kill(name);
    },
    async stop() {
      // Once ended, by its own exit or by a signal, it is not waited for again.
      if (child.exitCode === null && child.signalCode === null) {
        const ended = new Promise((r) => child.once("exit", r));
        child.kill("SIGTERM");
        await ended;
      }
      if (given === undefined) rmSync(dataDir, { recursive: true, force: true });
    },
  };
}

export interface Browser {
  context: BrowserContext;
  page: Page;
  close(): Promise<void>;
}

export async function openBrowser(width = 1366, height = 800): Promise<Browser> {
  const profile = mkdtempSync(join(tmpdir(), "harvo-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.HARVO_CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    viewport: { width, height },
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--no-first-run",
    ],
  });
  const page = context.pages()[0] ?? (await context.newPage());
  return {
    context,
    page,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

export async function screenshot(page: Page, name: string): Promise<string> {
  mkdirSync(artifactsDir, { recursive: true });
  const path = join(artifactsDir, `${name}.png`);
  await page.screenshot({ path });
  return path;
}

// Calls a command through the page's own bridge; resolves with {ok} or {err}, the failure's text
// as whoever takes it as a text reads it.
export function invokeInPage(page: Page, name: string, args: unknown = {}) {
  return page.evaluate(
    ([n, a]) =>
      window.__harvoBridge!.invoke(n as string, a as Record<string, unknown>).then(
        (ok) => ({ ok }),
        (err) => ({ err: String(err) }),
      ),
    [name, args] as const,
  );
}

export const SIZES = {
  normal: { width: 1366, height: 800 },
  smallest: { width: 1100, height: 640 },
} as const;

// Opens the page of a running server in a fresh browser of the given size.
export async function openPage(server: Server, size: { width: number; height: number } = SIZES.normal) {
  const browser = await openBrowser(size.width, size.height);
  await browser.page.goto(server.url);
  return browser;
}

// Starts the server once on a data folder so that the native start-up makes its files, then stops it.
export async function prepareDataDir(dataDir = freshDataDir()): Promise<string> {
  const server = await startServer(dataDir);
  await server.stop();
  return dataDir;
}

// Calls a command straight from the test, the way the page's bridge does; resolves with {ok} or {err}.
export async function invokeNative(server: Server, name: string, args: unknown = {}): Promise<{ ok?: unknown; err?: string }> {
  const reply = await fetch(new URL(`invoke/${encodeURIComponent(name)}`, server.url), {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify(args),
  });
  return (await reply.json()) as { ok?: unknown; err?: string };
}

// Lets the page's own modules (wrappers, stores) run in the test process: their calls go to the
// real native core the way the page's bridge sends them. Answers the function that removes it.
export function installNodeBridge(server: Server): () => void {
  const scope = globalThis as { window?: unknown };
  scope.window = {
    __harvoBridge: {
      invoke: async (name: string, args: Record<string, unknown>) => {
        const answer = await invokeNative(server, name, args);
        if (answer.err !== undefined) throw answer.err;
        return answer.ok;
      },
    },
  };
  return () => {
    delete scope.window;
  };
}

// Another program that holds something for as long as it runs: a Python script that prints "held"
// once it holds it and lets go when its input ends. Answers what lets it go.
export async function holdWithPython(script: string[], args: string[]): Promise<() => Promise<void>> {
  const holder = spawn("python3", ["-c", script.join("\n"), ...args], { stdio: ["pipe", "pipe", "inherit"] });
  const ended = new Promise((resolve) => holder.once("exit", resolve));
  await new Promise<void>((resolve, reject) => {
    createInterface({ input: holder.stdout! }).once("line", (line) => (line === "held" ? resolve() : reject(new Error(line))));
    holder.once("exit", (code) => reject(new Error(`the holder ended (${code})`)));
  });
  return async () => {
    holder.stdin!.end();
    await ended;
  };
}

// Another program that opens a file with SQLite (Python's) and holds it as the Python `lines` on
// the connection `c` leave it (in a transaction under its write lock, say) until it is let go.
export function holdWithSqlite(path: string, lines: string[]): Promise<() => Promise<void>> {
  const opened = ["import sqlite3, sys", "c = sqlite3.connect(sys.argv[1], isolation_level=None)"];
  return holdWithPython([...opened, ...lines, "print('held', flush=True)", "sys.stdin.read()"], [path]);
}
