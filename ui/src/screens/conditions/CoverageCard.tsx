import { useEffect, useEffectEvent, useState } from "react";
import { T } from "../../dictionary";
import { deleteCoverageGroup, saveCoverageGroup } from "../../frame/commands";
import { ConfirmDialog } from "../../frame/ConfirmDialog";
import { errorText } from "../../frame/errorText";
import type { CoverageGroup, Role } from "../../frame/records";
import { monthStore } from "../../stores/monthStore";
import css from "./Card.module.css";
import { clampNeed } from "./needCells";

// Groups read again: the ones edited since their last save keep what is being typed.
export function mergeGroups(loaded: CoverageGroup[], shown: CoverageGroup[], edited: Set<number>): CoverageGroup[] {
  return loaded.map((g) => (edited.has(g.id) ? (shown.find((s) => s.id === g.id) ?? g) : g));
}

const COUNTS = [
  ["busy", "busy"],
  ["normal", "normal"],
  ["quiet", "quiet"],
] as const;

export function CoverageCard({ coverage, roles, onSaved }: { coverage: CoverageGroup[]; roles: Role[]; onSaved: () => void }) {
  const [groups, setGroups] = useState<CoverageGroup[]>(coverage);
  const [edited, setEdited] = useState<Set<number>>(new Set());
  const [error, setError] = useState<{ id: number | null; text: string } | null>(null);
  const [pending, setPending] = useState<CoverageGroup | null>(null);

  // Only a new list from the store merges; edits alone do not.
  const mergeLoaded = useEffectEvent((loaded: CoverageGroup[]) => setGroups((shown) => mergeGroups(loaded, shown, edited)));
  useEffect(() => mergeLoaded(coverage), [coverage]);

  const edit = (id: number, p: Partial<CoverageGroup>) => {
    setGroups((gs) => gs.map((g) => (g.id === id ? { ...g, ...p } : g)));
    setEdited((s) => new Set(s).add(id));
  };

  const save = async (g: CoverageGroup) => {
    const name = g.name.trim();
    if (name === "") return setError({ id: g.id, text: T.check.needName });
    setError(null);
    try {
      await saveCoverageGroup({ id: g.id, name, roleIds: g.roleIds, normal: g.normal, busy: g.busy, quiet: g.quiet });
      setEdited((s) => {
        const next = new Set(s);
        next.delete(g.id);
        return next;
      });
      await monthStore.getState().reloadCoverage();
      onSaved();
    } catch (e) {
      setError({ id: g.id, text: errorText(e) });
    }
  };

  const add = async () => {
    setError(null);
    try {
      await saveCoverageGroup({ id: null, name: T.conditions.newGroup, roleIds: [], normal: 0, busy: 0, quiet: 0 });
      await monthStore.getState().reloadCoverage();
      onSaved();
    } catch (e) {
      setError({ id: null, text: errorText(e) });
    }
  };

  const remove = async (id: number) => {
    setPending(null);
    setError(null);
    try {
      await deleteCoverageGroup(id);
      await monthStore.getState().reloadCoverage();
      onSaved();
    } catch (e) {
      setError({ id: null, text: errorText(e) });
    }
  };

  return (
    <section className={css.card} aria-label={T.conditions.coverageTitle}>
      <h3 className={css.title}>{T.conditions.coverageTitle}</h3>
      <p className={css.hint}>{T.conditions.coverageHint}</p>
      {groups.map((g) => (
        <div key={g.id} className={css.panel} data-group={g.id}>
          <div className={css.row}>
            <span className={css.label}>{T.conditions.groupName}</span>
            <input
              className={css.input}
              aria-label={T.conditions.groupName}
              value={g.name}
              onChange={(e) => edit(g.id, { name: e.target.value })}
              onBlur={() => void save(groups.find((x) => x.id === g.id) ?? g)}
            />
            <button type="button" className={css.link} onClick={() => setPending(g)}>
              {T.conditions.remove}
            </button>
          </div>
          <div className={css.row}>
            <span className={css.label}>{T.conditions.fromThese}</span>
            {roles
              .filter((r) => r.active || g.roleIds.includes(r.id))
              .map((r) => (
                <label key={r.id} style={{ fontSize: 13 }}>
                  <input
                    type="checkbox"
                    checked={g.roleIds.includes(r.id)}
                    onChange={(e) =>
                      edit(g.id, { roleIds: e.target.checked ? [...g.roleIds, r.id] : g.roleIds.filter((id) => id !== r.id) })
                    }
                  />
                  {r.name}
                </label>
              ))}
          </div>
          <div className={css.row}>
            <span className={css.label}>{T.conditions.atLeast}</span>
            {COUNTS.map(([key, kind]) => (
              <label key={key} style={{ fontSize: 13 }}>
                {T.conditions.kind[kind]}{" "}
                <input
                  className={`${css.input} ${css.num}`}
                  type="number"
                  min={0}
                  max={99}
                  aria-label={T.conditions.kind[kind]}
                  value={g[key]}
                  onChange={(e) => edit(g.id, { [key]: clampNeed(e.target.value) })}
                />{" "}
                {T.conditions.peopleUnit}
              </label>
            ))}
            <span className={css.hint} style={{ margin: 0 }}>
              {T.conditions.zeroHint}
            </span>
          </div>
          <button type="button" className={css.primary} onClick={() => void save(g)}>
            {T.staffForm.save}
          </button>
          {error !== null && error.id === g.id && <div className={css.error}>{error.text}</div>}
        </div>
      ))}
      {error !== null && error.id === null && <div className={css.error}>{error.text}</div>}
      <button type="button" className={css.add} onClick={() => void add()}>
        {"＋ " + T.conditions.coverageAdd}
      </button>
      {pending && (
        <ConfirmDialog
          body={T.check.deleteCoverage(pending.name.trim() || T.conditions.newGroup)}
          okLabel={T.confirm.delete}
          danger
          onOk={() => void remove(pending.id)}
          onCancel={() => setPending(null)}
        />
      )}
    </section>
  );
}
