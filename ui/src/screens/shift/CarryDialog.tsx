import { useState } from "react";
import { T } from "../../dictionary";
import { carryPreview } from "../../frame/commands";
import { errorText } from "../../frame/errorText";
import { ReplacingDeclined, useWorkingOn } from "../../frame/replacing";
import { Loaded } from "../../frame/Loaded";
import { LoadFailed, LoadWaiting } from "../../frame/LoadFailed";
import { useLoad } from "../../frame/useLoad";
import { monthKey, monthStore } from "../../stores/monthStore";
import { shiftTableStore } from "../../stores/shiftTableStore";
import css from "./MakeDialog.module.css";
import { DoneView, FailedView, useAlive, WorkingView } from "./MakeDialog";
import { Button, Modal, ModalBody, ModalFoot, ModalHead } from "./Modal";
import type { CarryPreview } from "./monthRecords";
import { monthBefore } from "../../frame/time";

type Step = "confirm" | "working" | "done" | "error";

export function CarryDialog({ onClose, onShowConcerns }: { onClose: () => void; onShowConcerns: () => void }) {
  const year = monthStore((s) => s.year);
  const month = monthStore((s) => s.month);
  const [step, setStep] = useState<Step>("confirm");
  // The counts are those the preview read; a preview that failed is told with a retry, never as a
  // last month without shifts or a draft of none.
  const preview = useLoad(monthKey(year, month), () => carryPreview(year, month) as Promise<CarryPreview>);
  const [concerns, setConcerns] = useState<number | null>(0);
  const [error, setError] = useState("");
  const alive = useAlive();
  // While the user is asked first, the dialog is as it was pressed: nothing is being made yet.
  const working = useWorkingOn(step === "working", "carry");

  const go = async () => {
    setStep("working");
    try {
      const made = await shiftTableStore.getState().carry(year, month);
      if (!alive.current) return;
      setConcerns(made.concerns);
      setStep("done");
    } catch (e) {
      if (!alive.current) return;
      // The user chose to stay (戻る): the dialog asks again, as it was.
      if (e instanceof ReplacingDeclined) return setStep("confirm");
      setError(errorText(e));
      setStep("error");
    }
  };

  if (working) return <WorkingView screen="carry-dialog" title={T.carry.working} hint={T.carry.workingHint} />;
  if (step === "done") {
    return (
      <DoneView
        screen="carry-dialog"
        title={T.carry.doneTitle(month)}
        concerns={concerns}
        onClose={onClose}
        onShowConcerns={onShowConcerns}
      />
    );
  }
  if (step === "error") return <FailedView screen="carry-dialog" title={T.carry.title} error={error} onClose={onClose} />;

  const fallbackFrom = monthBefore(year, month).month;
  return (
    <Modal onClose={onClose} focusBack screen="carry-dialog">
      <ModalHead title={T.carry.title} onClose={onClose} />
      <Loaded
        loads={[preview]}
        failed={(error, retry, cause) => (
          <>
            <ModalBody>
              <div className={css.lead}>{T.carry.lead(fallbackFrom, month)}</div>
              <LoadFailed error={error} cause={cause} onRetry={retry} compact />
            </ModalBody>
            <ModalFoot>
              <Button wayBack onClick={onClose}>
                {T.make.cancel}
              </Button>
            </ModalFoot>
          </>
        )}
        waiting={
          <>
            <ModalBody>
              <LoadWaiting compact />
            </ModalBody>
            <ModalFoot>
              <Button wayBack onClick={onClose}>
                {T.make.cancel}
              </Button>
            </ModalFoot>
          </>
        }
      >
        {(read) => {
          const from = read.fromMonth;
          const nothingLast = read.lastCount === 0;
          return (
            <>
              <ModalBody>
                {nothingLast ? (
                  <div className={css.notice}>{T.carry.noLastMonth(from)}</div>
                ) : (
                  <>
                    <div className={css.lead}>{T.carry.lead(from, month)}</div>
                    <div className={css.known}>
                      <div>{T.carry.knownLast(from, read.lastCount)}</div>
                      <div>{T.carry.knownDraft(read.draftCount)}</div>
                    </div>
                    <div className={css.how}>
                      <div>{T.carry.howWeekday}</div>
                      <div>{T.carry.howRecheck}</div>
                      <div>{T.carry.howHard}</div>
                    </div>
                    <div className={css.warn}>{T.make.willReplace}</div>
                  </>
                )}
              </ModalBody>
              <ModalFoot>
                <Button wayBack onClick={onClose}>
                {T.make.cancel}
              </Button>
                {!nothingLast && (
                  <Button kind="primary" onClick={() => void go()}>
                    {T.carry.go}
                  </Button>
                )}
              </ModalFoot>
            </>
          );
        }}
      </Loaded>
    </Modal>
  );
}
