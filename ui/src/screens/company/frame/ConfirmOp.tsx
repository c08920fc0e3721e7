import { CT } from "../../../dictionary/company";
import { CompanyDialog } from "../CompanyDialog";
import { companyStore, runOp } from "../companyStore";
import css from "../Dialog.module.css";
import { DialogFoot } from "../DialogFoot";

export interface PendingOp {
  title: string;
  body: string;
  op: string;
  payload: Record<string, unknown>;
}

const F = CT.frame;

// The dialog closes whether the operation worked or not; a failure stands at the top of the screen.
export function ConfirmOp({ pending, onClose }: { pending: PendingOp; onClose: () => void }) {
  const busy = companyStore((s) => s.busy);
  const run = async () => {
    try {
      await runOp(pending.op, pending.payload);
    } catch {
      // shown by the frame
    }
    onClose();
  };
  return (
    <CompanyDialog
      label={pending.title}
      title={pending.title}
      onClose={busy ? null : onClose}
      foot={
        <DialogFoot
          back={F.confirmBack}
          onBack={onClose}
          action={busy ? F.confirmRunning : F.confirmRun}
          busy={busy}
          onAction={() => void run()}
        />
      }
    >
      <p className={css.text}>{pending.body}</p>
    </CompanyDialog>
  );
}
