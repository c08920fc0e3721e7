import { copyFileSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { callNative } from "./companySetup";
import type { Server } from "./harness";

// Puts a copy of the first store as it is now among its automatic copies, made on a day long past;
// answers the time the settings show for it.
export async function keepAutoCopy(server: Server): Promise<string> {
  const files = mkdtempSync(join(tmpdir(), "harvo-e2e-files-"));
  try {
    await callNative(server, "make_backup", { path: join(files, "本店.hrvbk") });
    mkdirSync(join(server.dataDir, "backup"), { recursive: true });
    copyFileSync(join(files, "本店.hrvbk"), join(server.dataDir, "backup", "auto-2020-01-01_0900.hrvbk"));
  } finally {
    rmSync(files, { recursive: true, force: true });
  }
  return "2020年1月1日 09:00";
}
