import { useState } from "react";
import { T } from "../../dictionary";
import { deleteCoverageGroup, saveCoverageGroup } from "../../frame/commands";
import { ModalQuestion } from "../../frame/ModalQuestion";
import { RowMessage } from "../../frame/RowMessage";
import { useUnsaved } from "../../frame/unsaved";
import { draftField, useDraftRows } from "../../frame/useDraftRows";
import type { CoverageGroup, Role } from "../../frame/records";
import { monthStore } from "../../stores/monthStore";
import css from "./Card.module.css";
import { clampNeed } from "./needCells";
import { useCardAction } from "./useCardAction";
import { useRowsGoing } from "./useRowsGoing";

const COUNTS = [
  ["busy", "busy"],
  ["normal", "normal"],
  ["quiet", "quiet"],
] as const;

export function CoverageCard({ coverage, roles, onSaved }: { coverage: CoverageGroup[]; roles: Role[]; onSaved: () => void }) {
  // A group's fault or refusal is told in its panel, and stays with it whatever other groups do; the
  // card's own line tells what adding and deleting came to.
  const nameOf = (id: number) => {
    const g = coverage.find((c) => c.id === id);
    return g === undefined ? null : T.conditions.groupHeld(g.name);
  };
  const drafts = useDraftRows<number, CoverageGroup>(nameOf);
  const { error, run } = useCardAction(onSaved);
  const going = useRowsGoing<number>();
  const [pending, setPending] = useState<CoverageGroup | null>(null);

  // Each group as shown: the list's own, or its draft.
  const groups = coverage.map((g) => drafts.shown(g.id, g));
  const edit = (g: CoverageGroup, p: Partial<CoverageGroup>) => drafts.edit(g.id, { ...g, ...p });

  // A group whose roles or counts were changed and not saved with its button holds them unsaved.
  useUnsaved(() =>
    coverage.flatMap((g) => {
      const shown = drafts.shown(g.id, g);
      if (shown === g || JSON.stringify(shown) === JSON.stringify(g) || drafts.told(g.id)?.refused) return [];
      return [{ what: T.conditions.groupHeld(g.name), refused: false, letGo: () => drafts.drop(g.id) }];
    }),
  );

  const save = async (g: CoverageGroup) => {
    const name = g.name.trim();
    if (name === "") return T.check.needName;
    await saveCoverageGroup({ id: g.id, name, roleIds: g.roleIds, normal: g.normal, busy: g.busy, quiet: g.quiet });
    await monthStore.getState().reloadCoverage();
    onSaved();
    return true as const;
  };

  const add = () =>
    run(async () => {
      await saveCoverageGroup({ id: null, name: T.conditions.newGroup, roleIds: [], normal: 0, busy: 0, quiet: 0 });
      await monthStore.getState().reloadCoverage();
    });

  const askDelete = (g: CoverageGroup) => {
    if (going.take(g.id)) setPending(g);
  };

  const remove = (id: number) => {
    setPending(null);
    void run(async () => {
      await going.deleted(id, () => deleteCoverageGroup(id));
      await monthStore.getState().reloadCoverage();
    });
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
              {...draftField(drafts, g.id, g, "name", save)}
            />
            <button type="button" className={css.link} onClick={() => askDelete(g)}>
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
                      edit(g, { roleIds: e.target.checked ? [...g.roleIds, r.id] : g.roleIds.filter((id) => id !== r.id) })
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
                  onChange={(e) => edit(g, { [key]: clampNeed(e.target.value) })}
                />{" "}
                {T.conditions.peopleUnit}
              </label>
            ))}
            <span className={css.hint} style={{ margin: 0 }}>
              {T.conditions.zeroHint}
            </span>
          </div>
          <button type="button" className={css.primary} onClick={() => void drafts.commit(g.id, g, save)}>
            {T.staffForm.save}
          </button>
          <RowMessage told={drafts.told(g.id)} />
        </div>
      ))}
      {error !== null && <div className={css.error}>{error}</div>}
      <button type="button" className={css.add} onClick={() => void add()}>
        {"＋ " + T.conditions.coverageAdd}
      </button>
      {pending && (
        <ModalQuestion
          body={T.check.deleteCoverage(pending.name.trim() || T.conditions.newGroup)}
          okLabel={T.confirm.delete}
          danger
          onOk={() => remove(pending.id)}
          onCancel={() => {
            going.keep(pending.id);
            setPending(null);
          }}
        />
      )}
    </section>
  );
}
