import { useContext, useRef, useState, type ChangeEvent } from "react";
import { errorText } from "./errorText";
import { savedBeforeLeaving } from "./savesOnTheirWay";
import { ScreenName } from "./screenName";
import { useUnsaved } from "./unsaved";

// Answers true when the row may show the list's own value again: it was saved, or there was nothing
// to save. Where the row's own checks kept it from being sent it answers why; where the store
// refused it, it rejects. Either way the row keeps what was typed, and tells why beside it.
export type SaveRow<Draft> = (draft: Draft) => Promise<true | string>;

// What a row's last save told: why the page's own checks kept it from being sent, or why the store
// refused it.
export interface RowTold {
  text: string;
  refused: boolean;
  // Which refusal of the row it is.
  instance?: number;
}

// `saved` is the row as the list holds it; what the row shows does as well, since a row with a draft
// shows that draft whatever is given.
export interface DraftRows<Key, Draft> {
  // What the row shows: its draft, else `saved`.
  shown(key: Key, saved: Draft): Draft;
  edit(key: Key, draft: Draft): void;
  // A field of the row took the focus: from now on the row shows what is in it, whatever the list says.
  enter(key: Key, saved: Draft): void;
  // A field of the row lost the focus: the row saves what it shows. A close of the window waits
  // for that save, and leaves the focused field first; it learns too whether the store refused it.
  leave(key: Key, saved: Draft, save: SaveRow<Draft>): Promise<void>;
  // The row saves what it shows without a field being left (a button).
  commit(key: Key, saved: Draft, save: SaveRow<Draft>): Promise<void>;
  // What the row's last save told, until the row is stored, deleted or let go.
  told(key: Key): RowTold | null;
  // The row shows the list's own value again, whatever was typed into it.
  drop(key: Key): void;
}

// The drafts of a form whose rows each save on their own and whose list is read again after a save.
// A reload reaches every row, but only a row with no draft shows it: a row holding text not yet
// saved, or the focus, keeps its text. A save gives its row back to the list only when nothing was
// typed into the row since it was sent and the focus is elsewhere. A row whose save the store refused
// holds what it shows unsaved, with why beside it, until the row is stored, deleted (`what` no longer
// names it) or let go: the window's close asks first, and so does whatever would drop it (a change of
// the data shown, the screen left). A value typed after it that the row's own checks keep from being
// sent stores nothing, so the refusal stays. `what` names a row as the user knows it.
export function useDraftRows<Key, Draft>(what: (key: Key) => string | null, part?: string): DraftRows<Key, Draft> {
  const [drafts, setDrafts] = useState<ReadonlyMap<Key, Draft>>(() => new Map());
  // Which row holds the focus; moving between two fields of a row leaves it and enters it again.
  const focused = useRef<{ key: Key } | null>(null);
  // What each row's last save told, kept at once as each answers; drawn from the state beside it.
  const toldNow = useRef(new Map<Key, RowTold>());
  const [told, setTold] = useState<ReadonlyMap<Key, RowTold>>(() => new Map());
  const screen = useContext(ScreenName);
  const refusals = useRef(0);

  const tell = (key: Key, said: RowTold | null) => {
    if (said === null) toldNow.current.delete(key);
    else toldNow.current.set(key, said);
    setTold(new Map(toldNow.current));
  };
  const refusedNow = (key: Key) => toldNow.current.get(key)?.refused === true;

  const drop = (key: Key) => {
    toldNow.current.delete(key);
    setTold(new Map(toldNow.current));
    setDrafts((d) => {
      if (!d.has(key)) return d;
      const next = new Map(d);
      next.delete(key);
      return next;
    });
  };

  useUnsaved(() =>
    [...toldNow.current].flatMap(([key, t]) => {
      const name = what(key);
      return t.refused && name !== null ? [{ what: name, refused: true, instance: t.instance, part, letGo: () => drop(key) }] : [];
    }),
  );

  const shown = (key: Key, saved: Draft) => (drafts.has(key) ? (drafts.get(key) as Draft) : saved);

  // Rejects where the store refused the save.
  const send = async (key: Key, saved: Draft, save: SaveRow<Draft>) => {
    const sent = shown(key, saved);
    let answer: true | string;
    try {
      answer = await save(sent);
    } catch (e) {
      tell(key, { text: errorText(e), refused: true, instance: ++refusals.current });
      // What was refused stays on screen to be sent again, though the row was let go meanwhile.
      setDrafts((d) => (d.has(key) ? d : new Map(d).set(key, sent)));
      throw e;
    }
    if (answer !== true) {
      // Nothing was stored: a refusal before it still holds.
      if (!refusedNow(key)) tell(key, { text: answer, refused: false });
      return;
    }
    tell(key, null);
    if (focused.current?.key === key) return;
    setDrafts((d) => {
      if (!d.has(key) || d.get(key) !== sent) return d;
      const next = new Map(d);
      next.delete(key);
      return next;
    });
  };

  return {
    shown,
    edit: (key, draft) => setDrafts((d) => new Map(d).set(key, draft)),
    enter: (key, saved) => {
      focused.current = { key };
      setDrafts((d) => (d.has(key) ? d : new Map(d).set(key, saved)));
    },
    leave: (key, saved, save) => {
      if (focused.current?.key === key) focused.current = null;
      return savedBeforeLeaving(send(key, saved, save), screen).catch(() => undefined);
    },
    commit: (key, saved, save) => savedBeforeLeaving(send(key, saved, save), screen).catch(() => undefined),
    told: (key) => (what(key) === null ? null : (told.get(key) ?? null)),
    drop,
  };
}

// The props of a text input that shows a row's draft, or one text field of it, and saves the row
// when it is left. A row whose last save the store refused is marked.
function bind<Key, Draft>(
  rows: DraftRows<Key, Draft>,
  key: Key,
  saved: Draft,
  save: SaveRow<Draft>,
  text: (d: Draft) => string,
  typed: (d: Draft, text: string) => Draft,
) {
  const shown = rows.shown(key, saved);
  return {
    value: text(shown),
    "aria-invalid": rows.told(key) !== null || undefined,
    onChange: (e: ChangeEvent<HTMLInputElement>) => rows.edit(key, typed(shown, e.target.value)),
    onFocus: () => rows.enter(key, saved),
    onBlur: () => void rows.leave(key, saved, save),
  };
}

export function draftText<Key>(rows: DraftRows<Key, string>, key: Key, saved: string, save: SaveRow<string>) {
  return bind(rows, key, saved, save, (d) => d, (_, text) => text);
}

export function draftField<Key, Draft extends Record<F, string>, F extends keyof Draft>(
  rows: DraftRows<Key, Draft>,
  key: Key,
  saved: Draft,
  field: F,
  save: SaveRow<Draft>,
) {
  return bind(rows, key, saved, save, (d) => d[field], (d, text) => ({ ...d, [field]: text }));
}
