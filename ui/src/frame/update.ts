import { createStore } from "../stores/createStore";
import { hostServices } from "./bridge";
import { applyUpdate, updateChecked, updateState } from "./commands";
import { ReplacingDeclined, ReplacingRefused, replacingData } from "./replacing";

export type CheckResult = { kind: "found"; version: string } | { kind: "latest" } | { kind: "offline" } | { kind: "not_ready" };

export const KNOWN_UPDATE_RESULTS = [
  "ok",
  "not_installed",
  "no_space",
  "backup_failed",
  "offline",
  "no_update",
  "not_ready",
] as const;
export type InstallResult = (typeof KNOWN_UPDATE_RESULTS)[number] | "failed";

const CHECK_TIMEOUT_MS = 5000;

function withTimeout<T>(p: Promise<T>, ms: number): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("timeout")), ms);
    p.then(
      (v) => {
        clearTimeout(timer);
        resolve(v);
      },
      (e) => {
        clearTimeout(timer);
        reject(e);
      },
    );
  });
}

// The host's updater answers null when there is no newer release, or a record with its version.
export async function checkForUpdate(): Promise<CheckResult> {
  try {
    await updateState();
  } catch {
    return { kind: "not_ready" };
  }
  let release: unknown;
  try {
    const bridge = hostServices();
    if (!bridge?.checkUpdate) throw new Error("no updater");
    release = await withTimeout(bridge.checkUpdate(), CHECK_TIMEOUT_MS);
  } catch {
    return { kind: "offline" };
  }
  if (release === null || release === undefined) {
    await updateChecked(null).catch(() => undefined);
    return { kind: "latest" };
  }
  const raw = (release as { version?: unknown }).version;
  const version = typeof raw === "string" ? raw : "";
  await updateChecked(version).catch(() => undefined);
  return { kind: "found", version };
}

// An installation the page did not start, with why: another replacement was under way, or a change
// was refused before it could be read.
export interface InstallRefused {
  refused: string;
}

// What a press to install comes to: the command's answer; an installation not started, with why;
// or "declined", where the user chose to stay rather than leave a refused change unsaved.
export type InstallAnswer = InstallResult | InstallRefused | "declined";

// The program is replaced and started again: every change on its way is stored first. A success is
// never answered, since the program has been started anew in its place: an "ok" that reaches the page
// tells that the new version is in but the program still runs (it could not be started again, or the
// user is closing it), so the page goes on taking changes and says so.
// The new version is in place once an installation answered "ok": it is not offered again, and the
// program takes it at its next start.
export const updateInstalled = createStore<{ installed: boolean }>(() => ({ installed: false }));

export async function installUpdate(): Promise<InstallAnswer> {
  try {
    const result = await replacingData("update", async () => {
      const reply = await applyUpdate();
      return (KNOWN_UPDATE_RESULTS as readonly string[]).includes(reply as string) ? (reply as InstallResult) : "failed";
    });
    if (result === "ok") updateInstalled.setState({ installed: true });
    return result;
  } catch (e) {
    if (e instanceof ReplacingDeclined) return "declined";
    return e instanceof ReplacingRefused ? { refused: e.message } : "failed";
  }
}
