import type { Route } from "playwright-core";
import type { Page } from "./harness";

// Holds the page's calls of chosen commands until the test lets each one go, so that a test can type
// while a save or a reload is on its way, for as long as it needs and never by a guess at its length.
export interface HeldCommands {
  // The names of the calls held now, oldest first.
  names(): string[];
  // Lets the oldest held call go on to the native core.
  releaseOne(): Promise<void>;
  // Lets the held calls of one command go on, the others stay held.
  release(name: string): Promise<void>;
  // Lets every held call go, and stops holding.
  open(): Promise<void>;
}

const INVOKE = "**/invoke/*";

export type CommandMatch = (name: string, args: Record<string, unknown>) => boolean;

export async function holdCommands(page: Page, matches: CommandMatch): Promise<HeldCommands> {
  const held: { name: string; route: Route }[] = [];
  let opened = false;
  const hold = async (route: Route) => {
    const url = new URL(route.request().url());
    const name = decodeURIComponent(url.pathname.slice(url.pathname.lastIndexOf("/") + 1));
    const args = (route.request().postDataJSON() ?? {}) as Record<string, unknown>;
    if (opened || !matches(name, args)) return route.continue();
    held.push({ name, route });
  };
  await page.route(INVOKE, hold);
  return {
    names: () => held.map((h) => h.name),
    async releaseOne() {
      const first = held.shift();
      if (!first) throw new Error("no command is being held");
      await first.route.continue();
    },
    async release(name) {
      const going = held.filter((h) => h.name === name);
      if (going.length === 0) throw new Error(`no call of ${name} is being held`);
      held.splice(0, held.length, ...held.filter((h) => h.name !== name));
      for (const h of going) await h.route.continue();
    },
    async open() {
      opened = true;
      for (const h of held.splice(0)) await h.route.continue();
      await page.unroute(INVOKE, hold);
    },
  };
}
