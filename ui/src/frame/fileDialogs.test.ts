import { afterEach, describe, expect, it } from "vitest";
import type { FileDialogOptions } from "./bridge";
import { openFileDialog, saveFileDialog } from "./fileDialogs";

afterEach(() => delete window.__harvoBridge);

describe("file dialogs", () => {
  it("hands the options over as they are and answers the chosen path or null", async () => {
    const seen: FileDialogOptions[] = [];
    const answers: unknown[] = ["/home/a/シフト.xlsx", null, undefined];
    window.__harvoBridge = {
      invoke: () => Promise.reject("unused"),
      openDialog: (o) => (seen.push(o), Promise.resolve(answers.shift() as string | null)),
      saveDialog: (o) => (seen.push(o), Promise.resolve(answers.shift() as string | null)),
    };
    const options = Object.freeze({ defaultPath: "控え.hrvbk", filters: [{ name: "控え", extensions: ["hrvbk"] }], multiple: false });
    await expect(openFileDialog(options)).resolves.toBe("/home/a/シフト.xlsx");
    await expect(saveFileDialog(options)).resolves.toBeNull();
    await expect(saveFileDialog(options)).resolves.toBeNull();
    expect(seen).toEqual([options, options, options]);
    expect(seen[0]).toBe(options);
  });

  it("fails outside the application window", async () => {
    await expect(openFileDialog({})).rejects.toMatch(/仮の置き場に/);
  });
});
