import { emptyStaffInput, type ShiftPattern } from "../../src/frame/records";
import { callNative } from "./companySetup";
import type { Server } from "./harness";

// The open store past its setup under `name`, open every day, with the pattern 早番 and `people`
// added; answers their numbers in that store.
export async function seedOpenStore(server: Server, name: string, people: string[]): Promise<number[]> {
  const call = <R = unknown>(command: string, args: unknown = {}) => callNative<R>(server, command, args);
  await call("save_store", { store: { ...(await call<object>("get_store")), name, openWeekdays: 127 } });
  await call("set_setup_step", { step: 9 });
  if ((await call<ShiftPattern[]>("list_patterns")).length === 0) {
    await call("save_pattern", { pattern: { id: null, name: "早番", startMin: 540, endMin: 1020, breakMin: 60 } });
  }
  const ids: number[] = [];
  for (const n of people) ids.push(await call<number>("save_staff", { input: { ...emptyStaffInput, name: n } }));
  return ids;
}
