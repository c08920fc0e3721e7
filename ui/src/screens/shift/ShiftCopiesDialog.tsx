import { useEffect, useState } from "react";
import { T } from "../../dictionary";
import { listShiftBackups, restoreShiftBackup } from "../../frame/commands";
import { errorText } from "../../frame/errorText";
import { monthStore } from "../../stores/monthStore";
import { shiftTableStore } from "../../stores/shiftTableStore";
import css from "./ShiftCopiesDialog.module.css";
import { Button, Modal, ModalBody, ModalFoot, ModalHead } from "./Modal";
import type { ShiftBackup } from "./monthRecords";

export function ShiftCopiesDialog({ onClose }: { onClose: () => void }) {
  const year = monthStore((s) => s.year);
  const month = monthStore((s) => s.month);
  const [copies, setCopies] = useState<ShiftBackup[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    let mine = true;
    setCopies(null);
    listShiftBackups(year, month).then(
      (list) => mine && setCopies(list as ShiftBackup[]),
      (e) => {
        if (!mine) return;
        setError(errorText(e));
        setCopies([]);
      },
    );
    return () => {
      mine = false;
    };
  }, [year, month]);

  const restore = async (id: number) => {
    setBusy(true);
    setError(null);
    try {
      await restoreShiftBackup(id);
      await shiftTableStore.getState().loadMonth(year, month);
      onClose();
    } catch (e) {
      setError(errorText(e));
      setBusy(false);
    }
  };

  return (
    <Modal onClose={busy ? null : onClose} width={520} screen="shift-copies">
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
        {copies === null ? (
          <div className={css.quiet}>{T.shiftBackup.loading}</div>
        ) : copies.length === 0 ? (
          // A list that failed to load is told by its error above, not as one without copies.
          error === null && <div className={css.quiet}>{T.shiftBackup.empty}</div>
        ) : (
          <ul className={css.list}>
            {copies.map((c) => (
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
        )}
      </ModalBody>
      <ModalFoot>
        <Button onClick={onClose} disabled={busy}>
          {T.make.close}
        </Button>
      </ModalFoot>
    </Modal>
  );
}
