import { emptyStaffInput } from "../../src/frame/records";
import { invokeNative, screenshot, SIZES, type Page, type Server } from "./harness";

// What the company browser tests start from, set up through the ordinary single-store commands.

// A command called straight from the test; a refusal fails the test with the core's own text.
export async function callNative<R = unknown>(server: Server, name: string, args: unknown = {}): Promise<R> {
  const answer = await invokeNative(server, name, args);
  if (answer.err !== undefined) throw new Error(`${name}: ${answer.err}`);
  return answer.ok as R;
}

// Two stores past their setup, "本店" with two part-timers and "駅前店" (a second profile, left open)
// with one. `prepare` runs in each store before its people are added and answers the roles they get.
export async function seedTwoStores(server: Server, prepare: () => Promise<number[]>): Promise<void> {
  const call = <R = unknown>(name: string, args: unknown = {}) => callNative<R>(server, name, args);
  const seed = async (name: string, people: string[]) => {
    const store = await call<Record<string, unknown>>("get_store");
    await call("save_store", { store: { ...store, name } });
    await call("set_setup_step", { step: 9 });
    const roleIds = await prepare();
    for (const n of people) {
      await call("save_staff", { input: { ...emptyStaffInput, name: n, hourlyWage: 1100, roleIds } });
    }
  };
  await seed("本店", ["山田 花子", "佐藤 太郎"]);
  const second = await call<number>("create_store_profile", { name: "駅前店" });
  await call("switch_store_profile", { id: second });
  await seed("駅前店", ["鈴木 一郎"]);
}

// Gathers what the page reports as going wrong (uncaught errors, console errors) into `problems`.
export function collectProblems(page: Page, problems: string[]): void {
  page.on("pageerror", (e) => problems.push(String(e)));
  page.on("console", (m) => m.type() === "error" && problems.push(m.text()));
}

// Screenshots at the usual and the smallest window size, back at the usual one afterwards.
export async function shootBothSizes(page: Page, name: string): Promise<void> {
  await screenshot(page, `${name}-1366x800`);
  await page.setViewportSize(SIZES.smallest);
  await screenshot(page, `${name}-1100x640`);
  await page.setViewportSize(SIZES.normal);
}
