import { execFileSync, spawn } from "node:child_process";
import { join } from "node:path";
import { createInterface } from "node:readline";

// The store files of a data folder, read and held the way another program on the machine would:
// with the sqlite3 program.

// Where a store profile keeps its store: the first in the data folder itself, every other one in
// its own folder under stores/.
export const storeFile = (dataDir: string, profile: number) =>
  profile === 1 ? join(dataDir, "shift.db") : join(dataDir, "stores", String(profile), "shift.db");

// The rows a query answers, each a line of its columns joined by "|".
export function readStore(file: string, sql: string): string[] {
  return execFileSync("sqlite3", [file, sql], { encoding: "utf8" }).split("\n").filter((line) => line !== "");
}

// Another program that holds the whole store file, reads included, until it is let go: the core
// then waits for it, within its own time limit. Answers what lets it go.
export async function holdStoreFile(file: string): Promise<() => Promise<void>> {
  const holder = spawn("sqlite3", [file], { stdio: ["pipe", "pipe", "inherit"] });
  const ended = new Promise((resolve) => holder.once("exit", resolve));
  await new Promise<void>((resolve, reject) => {
    createInterface({ input: holder.stdout! }).on("line", (line) => line === "held" && resolve());
    holder.once("exit", (code) => reject(new Error(`sqlite3 ended (${code}) before it held ${file}`)));
    holder.stdin!.write("PRAGMA locking_mode = EXCLUSIVE;\nBEGIN EXCLUSIVE;\nSELECT 'held';\n");
  });
  return async () => {
    holder.stdin!.end();
    await ended;
  };
}
