import { afterEach, describe, expect, it } from "vitest";
import { invokeCommand, invokeDirect, setCommandInterceptor } from "./bridge";

describe("invokeDirect and invokeCommand", () => {
  const calls: [string, unknown][] = [];
  const install = () => {
    window.__harvoBridge = {
      invoke: (name, args) => {
        calls.push([name, args]);
        return name === "bad" ? Promise.reject("店舗を開けませんでした") : Promise.resolve(42);
      },
    };
  };

  afterEach(() => {
    delete window.__harvoBridge;
    setCommandInterceptor(null);
    calls.length = 0;
  });

  it("passes the call to the host's bridge and resolves with its reply", async () => {
    install();
    await expect(invokeDirect("list_roles", { a: 1 })).resolves.toBe(42);
    expect(calls).toEqual([["list_roles", { a: 1 }]]);
  });

  it("passes a rejection's text through unchanged", async () => {
    install();
    await expect(invokeDirect("bad")).rejects.toBe("店舗を開けませんでした");
  });

  it("fails at once, naming the command, outside the application window", async () => {
    await expect(invokeDirect("list_roles")).rejects.toBe("仮の置き場に list_roles がありません");
  });

  it("lets an interceptor answer, and falls through to the host when it answers nothing", async () => {
    install();
    setCommandInterceptor((name) => (name === "get_store" ? Promise.resolve("from company") : undefined));
    await expect(invokeCommand("get_store")).resolves.toBe("from company");
    await expect(invokeCommand("list_roles", { x: 1 })).resolves.toBe(42);
    expect(calls).toEqual([["list_roles", { x: 1 }]]);
    setCommandInterceptor(null);
    await expect(invokeCommand("get_store")).resolves.toBe(42);
  });
});
