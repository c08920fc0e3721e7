import { describe, expect, it } from "vitest";
import { T } from "../dictionary";
import { errorText } from "./errorText";

describe("errorText", () => {
  it.each([
    ["an absent value", undefined, T.err.unknown],
    ["null", null, T.err.unknown],
    ["blanks only", "   ", T.err.unknown],
    ["the code ok", "ok", T.err.unknown],
    ["the code not_ours", "not_ours", T.backup.notOurs],
    ["the code too_new", " too_new ", T.backup.tooNew],
    ["too_new in capitals is no code", "TOO_NEW", T.err.unknown],
    ["a Japanese message", "店舗の名前を入れてください", "店舗の名前を入れてください"],
    ["a Japanese message with keywords", "database is locked です", "database is locked です"],
    ["katakana alone", "エラー", "エラー"],
    ["database is locked", "database is locked", T.err.busy],
    ["busy", "SQLITE_BUSY", T.err.busy],
    ["disk before permission", "permission denied: disk full", T.err.diskFull],
    ["disk without full", "disk I/O error", T.err.unknown],
    ["permission", "Permission denied", T.err.noPermission],
    ["read-only", "attempt to write a read-only database", T.err.noPermission],
    ["malformed", "database disk image is malformed", T.err.broken],
    ["not a database", "file is not a database", T.err.broken],
    ["no such file", "No such file or directory", T.err.missing],
    ["notfound", "NotFound", T.err.missing],
    ["not found before poison", "lock poisoned: not found", T.err.missing],
    ["poison", "mutex poisoned", T.err.busy],
    ["anything else", "Command nope_nope not found", T.err.missing],
    ["unknown English", "something odd", T.err.unknown],
    ["an Error's message", new Error("database is locked"), T.err.busy],
    ["a number", 42, T.err.unknown],
  ])("%s", (_label, input, shown) => expect(errorText(input)).toBe(shown));
});
