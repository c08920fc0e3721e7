import { useCallback, useEffect, useRef, useState } from "react";
import { failedLoad, loaded, LOADING, type Load, type ViewLoad } from "./load";

// Reads something for a view while it is shown: again whenever `key` (what the answer depends on)
// changes, and on `retry`. An answer for an older key, or one that comes after the view is gone,
// is dropped; meanwhile the view waits, it never keeps the answer of another key on screen.
export function useLoad<T>(key: string, ask: () => Promise<T>): ViewLoad<T> {
  const [state, setState] = useState<{ key: string; load: Load<T> }>({ key, load: LOADING });
  const askRef = useRef(ask);
  askRef.current = ask;
  const ticket = useRef(0);

  const read = useCallback(() => {
    const mine = ++ticket.current;
    setState({ key, load: LOADING });
    askRef.current().then(
      (data) => mine === ticket.current && setState({ key, load: loaded(data) }),
      (e) => mine === ticket.current && setState({ key, load: failedLoad(e) }),
    );
  }, [key]);

  useEffect(() => {
    read();
    // An answer that comes after the view is gone (or asks anew) changes nothing.
    const tickets = ticket;
    return () => {
      tickets.current++;
    };
  }, [read]);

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
