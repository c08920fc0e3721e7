import { CT } from "../../../dictionary/company";
import { ModalQuestion } from "../../../frame/ModalQuestion";
import { companyStore, runOp } from "../companyStore";

export interface PendingOp {
  title: string;
  body: string;
  op: string;
  payload: Record<string, unknown>;
}

const F = CT.frame;

// The question closes whether the operation worked or not; a failure stands at the top of the screen.
// What it runs replaces the month's duties of the stores chosen: the focus starts on the way back.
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
    <ModalQuestion
      title={pending.title}
      body={pending.body}
      cancelLabel={F.confirmBack}
      okLabel={busy ? F.confirmRunning : F.confirmRun}
      final
      busy={busy}
      onCancel={onClose}
      onOk={() => void run()}
    />
  );
}
