import { useEffect } from "react";
import { T } from "../dictionary";
import { shiftTableStore } from "../stores/shiftTableStore";
import css from "./Toast.module.css";

export const TOAST_MS = 2200;

export function noticeText(notice: string): string | null {
  if (notice === "same") return T.change.concernsSame;
  if (notice === "undone") return T.change.undone;
  const other = /^(changed|undone):(\d+)-(\d+)$/.exec(notice);
  if (other) {
    const [year, month] = [Number(other[2]), Number(other[3])];
    return other[1] === "changed" ? T.change.changedIn(year, month) : T.change.undoneIn(year, month);
  }
  const m = /^(up|down):(\d+)$/.exec(notice);
  if (!m) return null;
  const n = Number(m[2]);
  return m[1] === "up" ? T.change.concernsUp(n) : T.change.concernsDown(n);
}

export function Toast() {
  const notice = shiftTableStore((s) => s.notice);
  useEffect(() => {
    if (notice === null) return;
    // A different notice restarts the time; the same one set again leaves it running.
    const timer = setTimeout(() => shiftTableStore.getState().setNotice(null), TOAST_MS);
    return () => clearTimeout(timer);
  }, [notice]);
  const text = notice === null ? null : noticeText(notice);
  if (text === null) return null;
  return (
    <div className={css.toast} role="status">
      {text}
    </div>
  );
}
