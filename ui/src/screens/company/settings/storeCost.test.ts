import { describe, expect, it } from "vitest";
import { nightWindow, pinLongEnough } from "./StoreCostCard";

describe("store cost settings", () => {
  it.each([
    ["22:00", "5:00", [1320, 1740]],
    ["22:00", "翌5:00", [1320, 1740]],
    [" 0:00 ", "6:00", [0, 360]],
    // Hours up to 47 read; whether such a night is acceptable is the core's to say.
    ["25:00", "5:00", [1500, 1740]],
    // An end equal to the start lies a whole day later.
    ["22:00", "22:00", [1320, 2760]],
    ["22:00", "5", null],
    ["", "5:00", null],
    ["48:00", "5:00", null],
  ] as const)("night from %j to %j", (from, to, expected) => expect(nightWindow(from, to)).toEqual(expected));

  it.each([
    ["123", false],
    [" 123 ", false],
    ["1234", true],
    [" 1234", true],
    // Two characters outside the basic plane are four UTF-16 units but still only two characters.
    ["🔒🔒", false],
    ["🔒🔒🔒🔒", true],
    ["　１２３　", false],
  ])("PIN %j is long enough: %s", (pin, expected) => expect(pinLongEnough(pin)).toBe(expected));
});
