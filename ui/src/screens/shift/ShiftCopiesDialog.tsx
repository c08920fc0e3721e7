import { useState } from "react";
import { T } from "../../dictionary";
import { listShiftBackups, restoreShiftBackup } from "../../frame/commands";
import { notReplacedText, replacingData, useWorkingOn } from "../../frame/replacing";
import { Loaded } from "../../frame/Loaded";
import { useLoad } from "../../frame/useLoad";
import { monthKey, monthStore } from "../../stores/monthStore";
import { shiftTableStore } from "../../stores/shiftTableStore";
import css from "./ShiftCopiesDialog.module.css";
import { Button, Modal, ModalBody, ModalFoot, ModalHead } from "./Modal";
import type { ShiftBackup } from "./monthRecords";

export function ShiftCopiesDialog({ onClose }: { onClose: () => void }) {
  const year = monthStore((s) => s.year);
  const month = monthStore((s) => s.month);
  // A list that failed to load is told with a retry, never as a month without copies.
  const copies = useLoad(monthKey(year, month), () => listShiftBackups(year, month) as Promise<ShiftBackup[]>);
  const [error, setError] = useState<string | null>(null);
  const [restoring, setBusy] = useState(false);
  // While the user is asked first, nothing is being restored yet.
  const busy = useWorkingOn(restoring, "monthCopy");

  const restore = async (id: number) => {
    setBusy(true);
    setError(null);
    try {
      await replacingData(
        "monthCopy",
        async () => {
          await restoreShiftBackup(id);
          await shiftTableStore.getState().loadMonth(year, month);
        },
        monthKey(year, month),
      );
      onClose();
    } catch (e) {
      setError(notReplacedText(e));
      setBusy(false);
    }
  };

  return (
    <Modal onClose={busy ? null : onClose} focusBack width={520} screen="shift-copies">
      <ModalHead title={T.shiftBackup.title} onClose={busy ? undefined : onClose} />
      <ModalBody>
        <div className={css.lead}>
          {T.shiftBackup.lead1}
          <br />
          {T.shiftBackup.lead2}
        </div>
        {error && (
          <div className={css.error} role="alert">
            {error}
          </div>
        )}
        <Loaded loads={[copies]} compact waiting={<div className={css.quiet}>{T.shiftBackup.loading}</div>}>
          {(list) =>
            list.length === 0 ? (
              <div className={css.quiet}>{T.shiftBackup.empty}</div>
            ) : (
              <ul className={css.list}>
                {list.map((c) => (
                  <li key={c.id} className={css.item}>
                    <div className={css.what}>
                      <div className={css.note}>{T.shiftBackup.before(c.note)}</div>
                      <div className={css.meta}>{c.createdAt + "　" + T.shiftBackup.rows(c.rows)}</div>
                    </div>
                    <Button kind="primary" disabled={busy} onClick={() => void restore(c.id)}>
                      {T.shiftBackup.restore}
                    </Button>
                  </li>
                ))}
              </ul>
            )
          }
        </Loaded>
      </ModalBody>
      <ModalFoot>
        <Button wayBack onClick={onClose} disabled={busy}>
          {T.make.close}
        </Button>
      </ModalFoot>
    </Modal>
  );
}
