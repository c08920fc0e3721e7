import { errorText, failureCause, type FailureCause } from "./errorText";

// What a view waits for, in one shape for every load of the page: still on its way, read (with
// what was read), or failed (with the sentence the user reads and, where the core told it, the
// kind of failure). A view is drawn only from loads that were read (`Loaded`), so nothing a load
// did not read is ever shown or edited as data.
export type Load<T> =
  | { readonly kind: "loading" }
  | { readonly kind: "loaded"; readonly data: T }
  | { readonly kind: "failed"; readonly error: string; readonly cause?: FailureCause };

export const LOADING: Load<never> = { kind: "loading" };

export function loaded<T>(data: T): Load<T> {
  return { kind: "loaded", data };
}

export function failedLoad(error: unknown): Load<never> {
  const cause = failureCause(error);
  return cause === undefined ? { kind: "failed", error: errorText(error) } : { kind: "failed", error: errorText(error), cause };
}

// A store keeps one load of what it holds, its data being the name of what was read (a month, a
// basis). Asked for something else, it has not read that yet: a store's fields from another month
// are never taken for this one's.
export function loadOf(load: Load<string>, key: string): Load<string> {
  return load.kind === "loaded" && load.data !== key ? LOADING : load;
}

// A load a view waits for, with what reads it again.
export interface ViewLoad<T = unknown> {
  load: Load<T>;
  retry: () => unknown;
}

// A store's load as it reads `key`: what is on screen stays while the same thing is read again (a
// reload after a save keeps its view, and the edits open in it); anything else waits.
export function reloading(load: Load<string>, key: string): Load<string> {
  return load.kind === "loaded" && load.data === key ? load : LOADING;
}

// What a load read, or null while it has not (on its way, or failed): for what is offered only
// once it was read (a button, a count), never as data standing in for a failure.
export function dataOf<T>(load: Load<T>): T | null {
  return load.kind === "loaded" ? load.data : null;
}

// Whether every one of the loads was read: what acts on them is offered only then.
export function allRead(...loads: ViewLoad[]): boolean {
  return loads.every((l) => l.load.kind === "loaded");
}
