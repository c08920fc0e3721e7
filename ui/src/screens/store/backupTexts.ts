import { T } from "../../dictionary";

const STAMP = /^(\d{4})-(\d{2})-(\d{2})_(\d{2})(\d{2})/;

// The time of an automatic copy from its label, e.g. 2026-01-05_1432-before-restore.
export function backupTimeText(madeAt: string): string {
  const m = STAMP.exec(madeAt);
  if (!m) return "";
  const text = `${Number(m[1])}年${Number(m[2])}月${Number(m[3])}日 ${m[4]}:${m[5]}`;
  return madeAt.includes("before-restore") ? text + "（" + T.backup.beforeRestore + "）" : text;
}

export function backupSizeText(bytes: number): string {
  return T.backup.sizeUnit((bytes / 1024 / 1024).toFixed(1));
}

export function fileNameOf(path: string): string {
  const cut = Math.max(path.lastIndexOf("\\"), path.lastIndexOf("/"));
  const name = path.slice(cut + 1);
  return name === "" ? path : name;
}
