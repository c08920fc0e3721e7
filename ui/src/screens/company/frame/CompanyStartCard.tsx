import { useState } from "react";
import { CT } from "../../../dictionary/company";
import { companyEnable } from "../../../frame/commands";
import { ModalQuestion } from "../../../frame/ModalQuestion";
import { notReplacedText, replacingData, useWorkingOn } from "../../../frame/replacing";
import { Card, cardCss } from "../../settings/Card";
import { startPageOver } from "../../../frame/pageReload";
import css from "../Dialog.module.css";
import { Message } from "../Message";

const S = CT.start;

// Turning company mode on rebuilds every store into one document; the page then starts again from
// its root, which finds company mode on.
export function CompanyStartCard() {
  const [open, setOpen] = useState(false);
  const [starting, setRunning] = useState(false);
  const [error, setError] = useState("");
  // While the user is asked first, nothing has started yet.
  const running = useWorkingOn(starting, "company");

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

// Company mode once on is not turned off: the focus starts on the way back.
function StartDialog({ running, error, onBack, onStart }: DialogProps) {
  return (
    <ModalQuestion
      title={S.dialogLabel}
      body={
        <>
          <h2 className={css.heading}>{S.heading}</h2>
          {S.paragraphs.map((p) => (
            <p key={p} className={css.text}>
              {p}
            </p>
          ))}
          <Message text={error} className={css.alert} role="alert" />
        </>
      }
      cancelLabel={S.back}
      okLabel={running ? S.starting : S.start}
      final
      busy={running}
      onCancel={onBack}
      onOk={onStart}
    />
  );
}
