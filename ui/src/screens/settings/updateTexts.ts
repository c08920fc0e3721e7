import { T } from "../../dictionary";
import type { InstallRefused, InstallResult } from "../../frame/update";

const RESULT_TEXT: Record<InstallResult, string> = {
  ok: T.update.notRestarted,
  not_installed: T.update.notInstalled,
  no_space: T.update.noSpace,
  backup_failed: T.update.backupFailed,
  offline: T.update.offline,
  no_update: T.update.latest,
  not_ready: T.update.notReady,
  failed: T.update.installFailed,
};

// Any code the page does not know (the native "install_failed" among them) reads as a failed install;
// an installation the page did not start says why; "ok" reaches the page only where the program,
// installed, was not started anew.
export function updateResultText(kind: unknown): string {
  if (typeof kind === "object" && kind !== null && typeof (kind as InstallRefused).refused === "string") {
    return (kind as InstallRefused).refused;
  }
  return typeof kind === "string" && Object.hasOwn(RESULT_TEXT, kind)
    ? RESULT_TEXT[kind as InstallResult]
    : T.update.installFailed;
}

const DATE = /^(\d{4})-(\d{2})-(\d{2})$/;

export function longDateText(text: string | null | undefined): string {
  const m = DATE.exec(text ?? "");
  if (!m) return "";
  return Number(m[1]) + "年" + Number(m[2]) + "月" + Number(m[3]) + "日";
}
