import { T } from "../dictionary";

// Hiragana, katakana and the CJK kanji block: a text holding any of them is already written for
// the user (the native side's own messages) and is shown as it stands.
const JAPANESE = /[\u3041-\u3093\u30A1-\u30F6\u4E00-\u9FA0]/;

function asText(error: unknown): string {
  if (error === null || error === undefined) return "";
  if (error instanceof Error) return error.message;
  if (typeof error === "object" && "message" in error && typeof (error as { message: unknown }).message === "string") {
    return (error as { message: string }).message;
  }
  return String(error);
}

const KEYWORDS: [(t: string) => boolean, string][] = [
  [(t) => t.includes("disk") && t.includes("full"), T.err.diskFull],
  [(t) => t.includes("permission") || t.includes("denied") || t.includes("read-only"), T.err.noPermission],
  [(t) => t.includes("locked") || t.includes("busy"), T.err.busy],
  [(t) => t.includes("malformed") || t.includes("corrupt") || t.includes("not a database"), T.err.broken],
  [(t) => t.includes("no such file") || t.includes("notfound") || t.includes("not found"), T.err.missing],
  [(t) => t.includes("poison"), T.err.busy],
];

// What sort of failure the core told beside its sentence: another program holds the store for now
// ("busy"), the place where the store lies failed ("place"), what was asked is not taken
// ("refused"), or nothing more is known ("failed"). The host's bridge rejects a command with an
// error that carries it; a failure told by no kind (the page's own, a host's) has none.
export type FailureCause = "refused" | "busy" | "place" | "failed";

const CAUSES: readonly unknown[] = ["refused", "busy", "place", "failed"] satisfies FailureCause[];

export function failureCause(error: unknown): FailureCause | undefined {
  if (typeof error !== "object" || error === null || !("kind" in error)) return undefined;
  const kind = (error as { kind: unknown }).kind;
  return CAUSES.includes(kind) ? (kind as FailureCause) : undefined;
}

export function errorText(error: unknown): string {
  const text = asText(error).trim();
  if (text === "") return T.err.unknown;
  if (text === "ok") return T.err.unknown;
  if (text === "not_ours") return T.backup.notOurs;
  if (text === "too_new") return T.backup.tooNew;
  if (JAPANESE.test(text)) return text;
  const lower = text.toLowerCase();
  for (const [test, shown] of KEYWORDS) if (test(lower)) return shown;
  return T.err.unknown;
}
