import { useState } from "react";
import { CT } from "../../../dictionary/company";
import { companyEnable } from "../../../frame/commands";
import { errorText } from "../../../frame/errorText";
import { ReplacingDeclined, replacingData } from "../../../frame/leaving";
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
  const [running, setRunning] = useState(false);
  const [error, setError] = useState("");

  const start = async () => {
    setError("");
    setRunning(true);
    try {
      await replacingData("company", async () => {
        await companyEnable();
        startPageOver();
      });
    } catch (e) {
      // The user chose to stay (戻る): the dialog stays as it was.
      if (!(e instanceof ReplacingDeclined)) setError(errorText(e));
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
      {open && (
        <CompanyDialog
          label={S.dialogLabel}
          title={S.dialogLabel}
          onClose={running ? null : () => setOpen(false)}
          foot={
            <DialogFoot
              back={S.back}
              onBack={() => setOpen(false)}
              action={running ? S.starting : S.start}
              busy={running}
              onAction={() => void start()}
            />
          }
        >
          <h2 className={css.heading}>{S.heading}</h2>
          {S.paragraphs.map((p) => (
            <p key={p} className={css.text}>
              {p}
            </p>
          ))}
          <Message text={error} className={css.alert} role="alert" />
        </CompanyDialog>
      )}
    </Card>
  );
}
