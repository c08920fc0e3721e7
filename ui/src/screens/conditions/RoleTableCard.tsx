import { useState } from "react";
import { T } from "../../dictionary";
import { addRole, deleteRole, renameRole, roleUsage, setRoleActive } from "../../frame/commands";
import { ModalQuestion } from "../../frame/ModalQuestion";
import { errorText } from "../../frame/errorText";
import { Loaded } from "../../frame/Loaded";
import { keyOf, useLoad } from "../../frame/useLoad";
import { RowMessage } from "../../frame/RowMessage";
import { draftText, useDraftRows, type DraftRows } from "../../frame/useDraftRows";
import type { Role, RoleUsage } from "../../frame/records";
import { staffStore } from "../../stores/staffStore";
import css from "./Card.module.css";
import { useCardAction } from "./useCardAction";
import { useRowsGoing } from "./useRowsGoing";

export function usageText(u: RoleUsage): string {
  return T.roleCard.usedBy(u.staff, u.needs, u.dayNeeds, u.coverage);
}

export function inUse(u: RoleUsage): boolean {
  return u.staff > 0 || u.needs > 0 || u.dayNeeds > 0 || u.coverage > 0;
}

interface Dialog {
  body: string;
  okLabel: string;
  cancelLabel?: string;
  danger?: boolean;
  onOk: () => void;
  // Besides closing it, where it is answered no.
  onCancel?: () => void;
}

export function RoleTableCard({ roles, onSaved }: { roles: Role[]; onSaved: () => void }) {
  // A name the store refused is told beside its row, and stays with it whatever other rows do.
  const names = useDraftRows<number, string>((id) => {
    const role = roles.find((r) => r.id === id);
    return role === undefined ? null : T.roleCard.held(role.name);
  });
  const { error, setError, run: runAction } = useCardAction(onSaved);
  const [adding, setAdding] = useState<string | null>(null);
  const [dialog, setDialog] = useState<Dialog | null>(null);
  const going = useRowsGoing<number>();

  // Every change of the roles reads the roles and the staff again.
  const withReload = (action: () => Promise<unknown>) => async () => {
    await action();
    await staffStore.getState().load();
  };
  const run = (action: () => Promise<unknown>) => runAction(withReload(action));

  // An empty name gives the row back its stored name; one the store refuses stays typed, with why.
  const rename = async (role: Role, typed: string) => {
    const text = typed.trim();
    if (text !== role.name && text !== "") {
      await withReload(() => renameRole(role.id, text))();
      onSaved();
    }
    return true as const;
  };

  // `usage`: the row's, when it was read.
  const hide = (role: Role, usage: RoleUsage | undefined) =>
    setDialog({
      body: T.roleCard.confirmHide(role.name, usage ? usageText(usage) : T.roleCard.noUse),
      okLabel: T.roleCard.hide,
      onOk: () => {
        setDialog(null);
        void run(() => setRoleActive(role.id, false));
      },
    });

  // The shown usage may predate a save in another card, so the decision asks afresh; a usage that
  // could not be read is told as the failure (pressing again asks again), never as no use.
  const remove = async (role: Role) => {
    if (!going.take(role.id)) return;
    const keep = () => {
      going.keep(role.id);
      setDialog(null);
    };
    setError(null);
    let u: RoleUsage;
    try {
      u = await roleUsage(role.id);
    } catch (e) {
      going.keep(role.id);
      setError(errorText(e));
      return;
    }
    if (inUse(u)) {
      setDialog({
        body: T.roleCard.cannotRemove(role.name, usageText(u)),
        okLabel: T.roleCard.close,
        cancelLabel: T.roleCard.close,
        onOk: keep,
        onCancel: keep,
      });
      return;
    }
    setDialog({
      body: T.roleCard.confirmRemove(role.name),
      okLabel: T.roleCard.remove,
      danger: true,
      onOk: () => {
        setDialog(null);
        void run(() => going.deleted(role.id, () => deleteRole(role.id)));
      },
      onCancel: keep,
    });
  };

  const submitAdd = async () => {
    const name = (adding ?? "").trim();
    if (name === "") return setAdding(null);
    if (await run(() => addRole(name))) setAdding(null);
  };

  return (
    <section className={css.card} aria-label={T.roleCard.title}>
      <h3 className={css.title}>{T.roleCard.title}</h3>
      <p className={css.hint}>{T.roleCard.hint}</p>
      <table className={css.table}>
        <thead>
          <tr>
            <th>{T.roleCard.colName}</th>
            <th>{T.roleCard.colUsage}</th>
            <th />
          </tr>
        </thead>
        <tbody>
          {roles.map((role) => (
            <RoleRow
              key={role.id}
              role={role}
              roles={roles}
              names={names}
              onRename={(typed) => rename(role, typed)}
              onHide={(usage) => hide(role, usage)}
              onReuse={() => void run(() => setRoleActive(role.id, true))}
              onRemove={() => void remove(role)}
            />
          ))}
        </tbody>
      </table>
      {adding === null ? (
        <button type="button" className={css.add} onClick={() => setAdding("")}>
          {"＋ " + T.roleCard.add}
        </button>
      ) : (
        <div className={css.row} style={{ marginTop: 8 }}>
          <input
            autoFocus
            className={css.input}
            placeholder={T.roleCard.newPlaceholder}
            value={adding}
            onChange={(e) => setAdding(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === "Enter") void submitAdd();
            }}
          />
          <button type="button" className={css.primary} onClick={() => void submitAdd()}>
            {T.roleCard.addSubmit}
          </button>
          <button type="button" className={css.secondary} onClick={() => setAdding(null)}>
            {T.roleCard.addCancel}
          </button>
        </div>
      )}
      {error !== null && <div className={css.error}>{error}</div>}
      <p className={css.note}>{T.roleCard.hiddenNote}</p>
      {dialog && (
        <ModalQuestion
          body={dialog.body}
          okLabel={dialog.okLabel}
          cancelLabel={dialog.cancelLabel}
          danger={dialog.danger}
          onOk={dialog.onOk}
          onCancel={dialog.onCancel ?? (() => setDialog(null))}
        />
      )}
    </section>
  );
}

interface RowProps {
  role: Role;
  // The list the row is one of: a new list (after any change) reads the usage again.
  roles: Role[];
  names: DraftRows<number, string>;
  onRename: (typed: string) => Promise<true>;
  onHide: (usage: RoleUsage | undefined) => void;
  onReuse: () => void;
  onRemove: () => void;
}

function RoleRow({ role, roles, names, onRename, onHide, onReuse, onRemove }: RowProps) {
  // A usage that failed to load is told in its cell with a retry, never left waiting.
  const usage = useLoad(keyOf(role.id, roles), () => roleUsage(role.id));
  return (
    <tr className={role.active ? undefined : css.dim}>
      <td>
        <input
          className={css.input}
          aria-label={`${T.roleCard.colName} ${role.name}`}
          {...draftText(names, role.id, role.name, onRename)}
          onKeyDown={(e) => {
            if (e.key === "Enter") (e.target as HTMLInputElement).blur();
          }}
        />
        {!role.active && <span className={css.mark}>{T.roleCard.inactive}</span>}
        <RowMessage told={names.told(role.id)} />
      </td>
      <td style={{ fontSize: 13 }}>
        <Loaded
          loads={[usage]}
          waiting={T.roleCard.pending}
          failed={(error, retry) => (
            <span className={css.failed} data-load-failed="">
              {error}
              <button type="button" className={css.retry} onClick={retry}>
                {T.loadFailed.retry}
              </button>
            </span>
          )}
        >
          {(u) => usageText(u)}
        </Loaded>
      </td>
      <td style={{ whiteSpace: "nowrap", textAlign: "right" }}>
        {role.active ? (
          <button type="button" className={css.secondary} onClick={() => onHide(usage.load.kind === "loaded" ? usage.load.data : undefined)}>
            {T.roleCard.hide}
          </button>
        ) : (
          <button type="button" className={css.secondary} onClick={onReuse}>
            {T.roleCard.reuse}
          </button>
        )}{" "}
        <button type="button" className={css.link} onClick={onRemove}>
          {T.roleCard.remove}
        </button>
      </td>
    </tr>
  );
}
