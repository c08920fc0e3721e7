import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { buildDir, type Server } from "./harness";

// The native build's library that stands for a disk whose reads fail (tests/support/failing_reads.c).
export const failingReads = join(buildDir, "libharvo_failing_reads.so");

// What a test server is started with for the store in `dataDir` to lie on a disk that can fail: its
// reads fail once the disk is switched, or, `atLoad`, from the start.
export function failingDiskEnv(dataDir: string, { atLoad = false } = {}): Record<string, string> {
  return {
    LD_PRELOAD: failingReads,
    HARVO_FAILING_READS_FILE: join(dataDir, "shift.db"),
    HARVO_FAILING_READS_FROM: "1",
    ...(atLoad ? { HARVO_FAILING_READS_AT_LOAD: "1" } : {}),
  };
}

// The library's switch: a disk that answers fails from the next read on, and a failing one answers
// again. Reads the core answers from what it keeps in memory do not fail.
export function switchDisk(server: Server): void {
  server.signal("SIGUSR2");
}

// The store's disk fails from the next read on, and the core's next reads go to it. Everything
// written so far is first folded into the file; then, the disk failing, another program writes to
// the store (a day's row it takes back at once), so that the core reads the store from its file
// again, where every read now fails: of the settings too, which the write leaves in the log alone.
// In this order no read of the page's still on its way can fill the core's cache between the
// switch and the write, to answer from it the reads a test means to fail.
export function failDisk(server: Server, store: string): void {
  execFileSync("sqlite3", [store, ".timeout 5000", "PRAGMA wal_checkpoint(TRUNCATE);"]);
  switchDisk(server);
  const day = "'1999-01-01'";
  const touch = `INSERT INTO calendar_day (date, kind, note) VALUES (${day}, 'busy', ''); DELETE FROM calendar_day WHERE date = ${day};`;
  execFileSync("sqlite3", [store, "BEGIN; " + touch + " COMMIT;"]);
}

// The disk fails while `act` runs, and answers again after it, whatever happened; answers what
// `act` does.
export async function whileDiskFails<R>(server: Server, store: string, act: () => Promise<R>): Promise<R> {
  failDisk(server, store);
  try {
    return await act();
  } finally {
    switchDisk(server);
  }
}
