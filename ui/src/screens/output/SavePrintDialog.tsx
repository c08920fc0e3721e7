import { useState } from "react";
import { T } from "../../dictionary";
import { exportShift, previewShift, shiftSvg } from "../../frame/commands";
import { errorText } from "../../frame/errorText";
import { saveFileDialog } from "../../frame/fileDialogs";
import { Loaded } from "../../frame/Loaded";
import { keyOf, useLoad } from "../../frame/useLoad";
import { monthStore } from "../../stores/monthStore";
import { shiftTableStore, useShiftsLoad } from "../../stores/shiftTableStore";
import { monthConcernCount, monthHasShifts, printSheet, saveDialogOptions, type ExportKind } from "./monthOutput";
import css from "./SavePrintDialog.module.css";
import { ModalFrame } from "../../frame/ModalFrame";

interface Props {
  onClose: () => void;
  onOpenConcerns: () => void;
}

const CHOICES: { kind: ExportKind | "print"; name: string; why: string }[] = [
  { kind: "png", name: T.save.png, why: T.save.pngWhy },
  { kind: "pdf", name: T.save.pdf, why: T.save.pdfWhy },
  { kind: "excel", name: T.save.excel, why: T.save.excelWhy },
  { kind: "print", name: T.save.print, why: T.save.printWhy },
];

export function SavePrintDialog({ onClose, onOpenConcerns }: Props) {
  const year = monthStore((s) => s.year);
  const month = monthStore((s) => s.month);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [done, setDone] = useState<string | null>(null);
  // Decided once, when the dialog opens.
  const [concerns] = useState(() => monthConcernCount());
  // Concerns that could not be read are warned of as such, never taken as none.
  const [warn, setWarn] = useState(() => concerns.kind === "failed" || (concerns.kind === "loaded" && concerns.data > 0));


  // Read as state so that a dialog opened while the month is still loading fetches its picture once
  // the rows arrive. Only rows that were read say whether the month has shifts: shifts that failed to
  // load are told as such, never as a month not made yet.
  const shifts = useShiftsLoad();
  const shiftsRead = shifts.load.kind === "loaded";
  const hasShifts = shiftTableStore(() => monthHasShifts());

  const preview = useLoad(keyOf(year, month), shiftsRead && hasShifts ? () => previewShift(year, month) : null);

  const saveAs = async (kind: ExportKind) => {
    setBusy(true);
    setDone(null);
    setError(null);
    try {
      const path = await saveFileDialog(saveDialogOptions(kind, year, month));
      if (path === null) {
        setDone(T.save.canceled);
        return;
      }
      await exportShift(year, month, kind, path);
      setDone(T.save.saved);
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };

  const print = async () => {
    setBusy(true);
    setError(null);
    try {
      printSheet(await shiftSvg(year, month));
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };

  const enabled = preview.load.kind === "loaded" && !busy;

  return (
    <ModalFrame label={T.save.title} onEscape={busy ? null : onClose} onPressBeside={busy ? null : onClose} mark={{ "data-dialog": "save-print" }}>
      <div className={css.panel}>
        <div className={css.head}>
          <span className={css.title}>{T.save.title}</span>
          <button type="button" className={css.x} aria-label={T.save.close} onClick={onClose}>
            ✕
          </button>
        </div>
        <div className={css.body}>
          {warn && (
            <div className={css.warning} role="alert">
              <span>{"⚠ " + (concerns.kind === "loaded" ? T.save.concernsBefore(concerns.data) : T.concerns.unread)}</span>
              <button
                type="button"
                onClick={() => {
                  setWarn(false);
                  onClose();
                  onOpenConcerns();
                }}
              >
                {T.save.concernsCheck}
              </button>
              <button type="button" onClick={() => setWarn(false)}>
                {T.save.concernsIgnore}
              </button>
            </div>
          )}
          <div className={css.lead}>{T.save.lead}</div>
          <div className={css.choices}>
            {CHOICES.map((c) => (
              <button
                key={c.kind}
                type="button"
                className={css.choice}
                disabled={!enabled}
                onClick={() => void (c.kind === "print" ? print() : saveAs(c.kind))}
              >
                <span className={css.name}>{c.name}</span>
                <span className={css.why}>{c.why}</span>
              </button>
            ))}
          </div>
          {done && (
            <div className={css.done} role="status">
              {"✓ " + done}
            </div>
          )}
          {shiftsRead && !hasShifts && (
            <div className={css.error} role="alert">
              {T.save.noShift}
            </div>
          )}
          {error && (
            <div className={css.error} role="alert">
              {error}
            </div>
          )}
          <div className={css.previewLabel}>{T.save.preview}</div>
          <div className={css.previewBox}>
            <Loaded loads={[shifts]} compact>
              {() =>
                hasShifts && (
                  <Loaded
                    loads={[preview]}
                    compact
                    waiting={<span className={css.loading}>{T.save.loading}</span>}
                  >
                    {(url) => <img className={css.picture} src={url} alt="" />}
                  </Loaded>
                )
              }
            </Loaded>
          </div>
        </div>
        <div className={css.foot}>
          <button type="button" className={css.close} onClick={onClose}>
            {T.save.close}
          </button>
        </div>
      </div>
    </ModalFrame>
  );
}
