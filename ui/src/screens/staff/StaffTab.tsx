import { useEffect, useState, type ReactNode } from "react";
import { T } from "../../dictionary";
import { emptyStaffInput, type Staff, type StaffInput } from "../../frame/records";
import { Loaded } from "../../frame/Loaded";
import { ageOn, minutesText } from "../../frame/time";
import { staffStore, useStaffLoad } from "../../stores/staffStore";
import { StaffEditor } from "./StaffEditor";
import { hasOwnWeekly, savedToast, wageText, weekdayMask } from "./staffLogic";
import css from "./StaffTab.module.css";
import { useWagesShown } from "./wages";
import { WeekdayMaskView } from "./WeekdayToggles";

export const STAFF_TOAST_MS = 1800;

function asInput(member: Staff): StaffInput {
  const { sortOrder: _order, ...rest } = member;
  return { ...rest, roleIds: [...member.roleIds] };
}

export function StaffTab() {
  const staff = staffStore((s) => s.staff);
  const roles = staffStore((s) => s.roles);
  const includeRetired = staffStore((s) => s.includeRetired);
  const loaded = staffStore((s) => s.loaded);
  const list = useStaffLoad();
  const wagesShown = useWagesShown();
  const [editing, setEditing] = useState<StaffInput | null>(null);
  const [toast, setToast] = useState<string | null>(null);

  useEffect(() => {
    if (!loaded && !staffStore.getState().loading) void staffStore.getState().load();
  }, [loaded]);

  useEffect(() => {
    if (toast === null) return;
    const timer = setTimeout(() => setToast(null), STAFF_TOAST_MS);
    return () => clearTimeout(timer);
  }, [toast]);

  const onSave = async (input: StaffInput) => {
    await staffStore.getState().save(input);
    setEditing(null);
    setToast(savedToast(input.status, staffStore.getState().includeRetired));
  };

  const addButton = (
    <button type="button" className={css.add} onClick={() => setEditing({ ...emptyStaffInput, roleIds: [] })}>
      {T.staff.add}
    </button>
  );
  const today = new Date();
  // A list that failed to load is no empty shop: neither a count nor the first step of adding. The
  // count waits for the list; the switches stay while it is read again.
  const whenRead = (draw: () => ReactNode, meanwhile: ReactNode = null) => (
    <Loaded loads={[list]} failed={() => null} waiting={meanwhile}>
      {draw}
    </Loaded>
  );
  const retiredSwitch = (
    <label className={css.retired}>
      <input
        type="checkbox"
        checked={includeRetired}
        onChange={(e) => void staffStore.getState().setIncludeRetired(e.target.checked)}
      />
      {T.staff.showRetired}
    </label>
  );

  return (
    <div className={css.screen} data-screen="staff">
      <div className={css.bar}>
        <h2 className={css.title}>
          {T.staff.title}
          {whenRead(() => "\u3000" + T.staff.count(staff.length))}
        </h2>
        {whenRead(() => retiredSwitch, retiredSwitch)}
        <span className={css.spacer} />
        {whenRead(() => addButton, addButton)}
      </div>
      <Loaded loads={[list]}>
        {() =>
          staff.length === 0 ? (
            <div className={css.empty}>
              <div className={css.emptyTitle}>{T.staff.emptyTitle}</div>
              <p>{T.staff.emptyBody}</p>
              {addButton}
            </div>
          ) : (
            <div className={css.tableWrap}>
              <table className={css.table}>
                <thead>
                  <tr>
                    <th>{T.staff.col.name}</th>
                    <th>{T.staff.col.employment}</th>
                    <th>{T.staff.col.roles}</th>
                    <th>{T.staff.col.weekdays}</th>
                    <th>{T.staff.col.times}</th>
                    {wagesShown && <th className={css.num}>{T.staff.col.wage}</th>}
                    <th>{T.staff.col.status}</th>
                  </tr>
                </thead>
                <tbody>
                  {staff.map((m) => {
                    const age = ageOn(m.birthday, today);
                    const tags = (m.roleIds ?? []).map((id) => roles.find((r) => r.id === id)).filter((r) => r !== undefined);
                    return (
                      <tr key={m.id} className={css.row} onClick={() => setEditing(asInput(m))}>
                        <td className={css.name}>
                          {T.format.person(m.name)}
                          {age !== null && <span className={css.age}>{T.staffForm.age(age)}</span>}
                        </td>
                        <td>{T.option.employment[m.employment] ?? m.employment}</td>
                        <td>
                          {tags.length === 0 ? (
                            <span className={css.faint}>{T.staff.none}</span>
                          ) : (
                            tags.map((r) => (
                              <span key={r.id} className={css.roleTag}>
                                {r.name}
                              </span>
                            ))
                          )}
                        </td>
                        <td>
                          <WeekdayMaskView mask={weekdayMask(m)} />
                        </td>
                        <td>
                          {m.availableFrom !== null && m.availableTo !== null
                            ? T.format.time(minutesText(m.availableFrom), minutesText(m.availableTo))
                            : T.staff.none}
                          {hasOwnWeekly(m.weeklyHours) && <div className={css.sub}>{T.staff.weeklySet}</div>}
                        </td>
                        {wagesShown && <td className={css.num}>{wageText(m)}</td>}
                        <td>
                          <span className={`${css.status} ${css[m.status] ?? ""}`}>{T.option.status[m.status] ?? m.status}</span>
                        </td>
                      </tr>
                    );
                  })}
                </tbody>
              </table>
            </div>
          )
        }
      </Loaded>
      {editing && (
        <StaffEditor
          initial={editing}
          roles={roles}
          onSave={onSave}
          onClose={() => setEditing(null)}
          onAddRole={(name) => staffStore.getState().addRole(name)}
        />
      )}
      {toast !== null && (
        <div className={css.toast} role="status">
          {toast}
        </div>
      )}
    </div>
  );
}
