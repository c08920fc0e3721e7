import { afterEach, describe, expect, it } from "vitest";
import { invokeDirect } from "./bridge";

describe("invokeDirect", () => {
  afterEach(() => {
    delete window.__harvoBridge;
  });

  it("passes the call to the host's bridge and resolves with its reply", async () => {
    const calls: [string, unknown][] = [];
    window.__harvoBridge = {
      invoke: (name, args) => {
        calls.push([name, args]);
        return Promise.resolve(42);
      },
    };
    await expect(invokeDirect("list_roles", { a: 1 })).resolves.toBe(42);
    expect(calls).toEqual([["list_roles", { a: 1 }]]);
  });

  it("rejects with a Japanese text when no host bridge is installed", async () => {
    await expect(invokeDirect("list_roles")).rejects.toMatch(/ハルボ/);
  });
});
