import { hostBridge } from "./bridge";
import { applyUpdate, updateChecked, updateState } from "./commands";
import { leaveForGood, ReplacingRefused, replacingData } from "./leaving";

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
    const bridge = hostBridge();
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
// it waited for was refused.
export interface InstallRefused {
  refused: string;
}

export async function installUpdate(): Promise<InstallResult | InstallRefused> {
  try {
    // The program is replaced and started again: every change on its way is stored first, and once
    // the installer has the program the page takes nothing more.
    return await replacingData("update", async () => {
      const reply = await applyUpdate();
      const result = (KNOWN_UPDATE_RESULTS as readonly string[]).includes(reply as string) ? (reply as InstallResult) : "failed";
      if (result === "ok") leaveForGood();
      return result;
    });
  } catch (e) {
    return e instanceof ReplacingRefused ? { refused: e.message } : "failed";
  }
}
