import { useEffect, useRef, useState } from "react";
import { T } from "../../dictionary";
import { getNeeds } from "../../frame/commands";
import { errorText } from "../../frame/errorText";
import { failedLoad, loaded, LOADING, loadOf, type Load } from "../../frame/load";
import { Loaded } from "../../frame/Loaded";
import type { NeedCell, Role, ShiftPattern } from "../../frame/records";
import { useOwnSave } from "../../frame/useOwnSave";
import { conditionsChanged, monthStore } from "../../stores/monthStore";
import css from "./Card.module.css";
import { putCell, typedCells } from "./needCells";
import { NeedGrid } from "./NeedGrid";
import { useCardAction } from "./useCardAction";

export const DAY_KINDS = ["busy", "normal", "quiet"] as const;

export function DayNeedsCard({ roles, patterns, onSaved }: { roles: Role[]; patterns: ShiftPattern[]; onSaved: () => void }) {
  const [kind, setKind] = useState<string>("normal");
  // The shown kind's cells as stored, and as shown, with what was typed over them.
  const [stored, setStored] = useState<NeedCell[]>([]);
  const [cells, setCells] = useState<NeedCell[]>([]);
  // The kind whose cells the grid holds: until the shown kind's cells arrive, nothing can be typed or
  // saved, and cells that failed to load are told, never a grid of nobody needed.
  const [read, setRead] = useState<Load<string>>(LOADING);
  const { error, setError, run } = useCardAction(onSaved);
  // A count typed back to the stored one is nothing typed.
  const typed = typedCells(cells, stored).size > 0;
  const state = useRef({ kind, cells, stored, typed });
  state.current = { kind, cells, stored, typed };

  // Only the latest reading's answer is kept: one for a kind left meanwhile, arriving after it,
  // would put that kind's cells under this one's name.
  const ticket = useRef(0);
  const show = async (k: string) => {
    const mine = ++ticket.current;
    try {
      const got = await getNeeds(k);
      if (mine !== ticket.current) return;
      setStored(got);
      setCells(got);
      setRead(loaded(k));
      setError(null);
    } catch (e) {
      if (mine === ticket.current) setRead(failedLoad(e));
    }
  };

  // Cells typed and not saved, or refused, are held unsaved; let go, the kind's stored cells are shown
  // and read again.
  const { save: saveOwn } = useOwnSave(T.conditions.needsTitle + "（" + T.conditions.kind[kind] + "）", typed, () => {
    setCells(state.current.stored);
    setError(null);
    void show(state.current.kind);
  });

  useEffect(() => {
    void show(kind);
    // Read again with the kind alone: `show` changes with every drawing.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [kind]);

  // A pattern added or deleted: the shown kind's edits are kept by saving them before the grid reloads.
  // Where that save fails, the grid keeps them, still to save, and says why: the stored cells read
  // over them would lose them without a word.
  const patternCount = useRef(patterns.length);
  useEffect(() => {
    if (patternCount.current === patterns.length) return;
    patternCount.current = patterns.length;
    const { kind: k, cells: c, typed: t } = state.current;
    void (async () => {
      if (t) {
        try {
          await saveOwn(() => monthStore.getState().saveKindNeeds(k, c));
          // The pattern's save told of changed conditions before these needs were stored: told
          // again, what is drawn from them (the month's concerns) is read after them.
          conditionsChanged();
        } catch (e) {
          setError(errorText(e));
          return;
        }
      }
      await show(k);
    })();
    // Only a change of the patterns' count saves and reads again.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [patterns.length, saveOwn]);

  // What was sent is what is stored once it is saved; a count typed meanwhile stays typed.
  const save = () => {
    const sent = cells;
    return run(async () => {
      await saveOwn(() => monthStore.getState().saveKindNeeds(kind, sent));
      setStored(sent);
    });
  };

  const choose = async (k: string) => {
    if (k === kind) return;
    if (typed && !(await save())) return;
    setKind(k);
  };

  return (
    <section className={css.card} aria-label={T.conditions.needsTitle}>
      <h3 className={css.title}>{T.conditions.needsTitle}</h3>
      <p className={css.hint}>{T.conditions.needsHint}</p>
      <div className={css.segments} role="group">
        {DAY_KINDS.map((k) => (
          <button
            key={k}
            type="button"
            aria-pressed={k === kind}
            className={k === kind ? `${css.segment} ${css.segmentOn}` : css.segment}
            onClick={() => void choose(k)}
          >
            {T.conditions.kind[k]}
          </button>
        ))}
      </div>
      <Loaded loads={[{ load: loadOf(read, kind), retry: () => show(kind) }]} compact>
        {() => (
          <>
            <NeedGrid
              roles={roles}
              patterns={patterns}
              cells={cells}
              onEdit={(r, p, n) => setCells((c) => putCell(c, r, p, n, true))}
            />
            <div style={{ marginTop: 10 }}>
              <button type="button" className={css.primary} onClick={() => void save()}>
                {T.staffForm.save}
              </button>
            </div>
          </>
        )}
      </Loaded>
      {error !== null && <div className={css.error}>{error}</div>}
    </section>
  );
}
