import { execFileSync } from "node:child_process";
import { chmodSync, chownSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

// Another user of the machine ("nobody"), for real: only root may act as another user.
export const mayActAsAnotherUser = () => process.getuid?.() === 0;

// What the core answers for a place that takes no file of the user's.
export const SAVE_THERE = "その場所には保存できません。別の場所を選んでください。";

const NOBODY = 65534;
const THEIRS = "the other user's own";

export interface TheirLink {
  // The name the user is about to save to: a link of theirs.
  link: string;
  // Whether their file is still theirs, as it was, and the shared folder holds only their link.
  untouched(): boolean;
  remove(): void;
}

// A folder shared as the system's temporary folder is (root's, sticky, everyone may write), where
// the other user has put a link under `name`, leading to a file of their own in a folder of theirs.
export function theirLinkInASharedFolder(name: string): TheirLink {
  const shared = mkdtempSync(join(tmpdir(), "harvo-e2e-shared-"));
  chmodSync(shared, 0o1777);
  const theirs = mkdtempSync(join(tmpdir(), "harvo-e2e-theirs-"));
  chmodSync(theirs, 0o755);
  chownSync(theirs, NOBODY, NOBODY);
  const file = join(theirs, "theirs.pdf");
  writeFileSync(file, THEIRS);
  chownSync(file, NOBODY, NOBODY);
  const link = join(shared, name);
  execFileSync("setpriv", ["--reuid=nobody", "--regid=nogroup", "--clear-groups", "ln", "-s", file, link]);
  return {
    link,
    untouched: () =>
      readFileSync(file, "utf8") === THEIRS &&
      JSON.stringify(readdirSync(theirs)) === JSON.stringify(["theirs.pdf"]) &&
      JSON.stringify(readdirSync(shared)) === JSON.stringify([name]),
    remove() {
      rmSync(shared, { recursive: true, force: true });
      rmSync(theirs, { recursive: true, force: true });
    },
  };
}
