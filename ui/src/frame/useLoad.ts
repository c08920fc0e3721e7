import { useCallback, useEffect, useRef, useState } from "react";
import { failedLoad, loaded, LOADING, type Load, type ViewLoad } from "./load";

// Reads something for a view while it is shown. A new `key` (what the answer is of: a month, a
// store) waits afresh: the answer of another key is never kept on screen. A retry, or a new
// `version` (the same thing changed, say after an edit), reads it again while what was read stays
// on screen, so the view and whatever is open in it stay put until the new answer; a failed read
// again is told in its place. An answer for an older read, or one that comes after the view is
// gone, is dropped. An `ask` of null has nothing to read yet: the view waits.
export function useLoad<T>(key: string, ask: (() => Promise<T>) | null, version: string | number = 0): ViewLoad<T> {
  const [state, setState] = useState<{ key: string; load: Load<T> }>({ key, load: LOADING });
  const askRef = useRef(ask);
  askRef.current = ask;
  const ticket = useRef(0);
  const ready = ask !== null;

  const read = useCallback(() => {
    const mine = ++ticket.current;
    const asking = askRef.current;
    setState((s) => (ready && s.key === key && s.load.kind === "loaded" ? s : { key, load: LOADING }));
    if (asking === null) return;
    asking().then(
      (data) => mine === ticket.current && setState({ key, load: loaded(data) }),
      (e) => mine === ticket.current && setState({ key, load: failedLoad(e) }),
    );
  }, [key, ready]);

  useEffect(() => {
    read();
    // An answer that comes after the view is gone (or asks anew) changes nothing.
    const tickets = ticket;
    return () => {
      tickets.current++;
    };
  }, [read, version]);

  return { load: state.key === key ? state.load : LOADING, retry: read };
}

const ids = new WeakMap<object, number>();
let nextId = 0;

// A key that changes whenever any of `values` is another value: objects are told apart by who they
// are (a store's new list is a new object), anything else by its text.
export function keyOf(...values: unknown[]): string {
  return values
    .map((v) => {
      if (typeof v !== "object" || v === null) return String(v);
      let id = ids.get(v);
      if (id === undefined) {
        id = ++nextId;
        ids.set(v, id);
      }
      return "#" + id;
    })
    .join("|");
}
