import { useState } from "react";
import { CT } from "../../../dictionary/company";
import { companyEnable } from "../../../frame/commands";
import { useSeenPress } from "../../../frame/ModalQuestion";
import { notReplacedText, replacingData, useAskingBefore } from "../../../frame/replacing";
import { Card, cardCss } from "../../settings/Card";
import { startPageOver } from "../../store/pageReload";
import { CompanyDialog } from "../CompanyDialog";
import css from "../Dialog.module.css";
import { DialogFoot } from "../DialogFoot";
import { Message } from "../Message";

const S = CT.start;

// Turning company mode on rebuilds every store into one document; the page then starts again from
// its root, which finds company mode on.
export function CompanyStartCard() {
  const [open, setOpen] = useState(false);
  const [starting, setRunning] = useState(false);
  const [error, setError] = useState("");
  // While the user is asked first, nothing has started yet.
  const asking = useAskingBefore("company");
  const running = starting && !asking;

  const start = async () => {
    setError("");
    setRunning(true);
    try {
      await replacingData("company", async () => {
        await companyEnable();
        startPageOver();
      });
    } catch (e) {
      setError(notReplacedText(e));
      setRunning(false);
    }
  };

  return (
    <Card title={S.title} notes={[S.body]}>
      <div className={cardCss.row}>
        <button type="button" className={cardCss.button} onClick={() => setOpen(true)}>
          {S.open}
        </button>
      </div>
      {open && <StartDialog running={running} error={error} onBack={() => setOpen(false)} onStart={() => void start()} />}
    </Card>
  );
}

interface DialogProps {
  running: boolean;
  error: string;
  onBack: () => void;
  onStart: () => void;
}

// Company mode once on is not turned off: no press answers the dialog that began before it could be
// read, nor does a press beside it.
function StartDialog({ running, error, onBack, onStart }: DialogProps) {
  const { seen, guard } = useSeenPress();
  return (
    <CompanyDialog
      label={S.dialogLabel}
      title={S.dialogLabel}
      onClose={null}
      foot={<DialogFoot back={S.back} onBack={onBack} action={running ? S.starting : S.start} busy={running} unseen={!seen} onAction={guard(onStart)} />}
    >
      <h2 className={css.heading}>{S.heading}</h2>
      {S.paragraphs.map((p) => (
        <p key={p} className={css.text}>
          {p}
        </p>
      ))}
      <Message text={error} className={css.alert} role="alert" />
    </CompanyDialog>
  );
}
