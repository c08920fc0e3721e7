import { T } from "../../dictionary";
import css from "./SetupWizard.module.css";

export interface SetupWizardProps {
  // makeNow: ended with the button that makes the month at once.
  onDone: (makeNow: boolean) => void;
  // Leaves for the settings tab; the frame then keeps the wizard away for the rest of the run.
  onOpenSettings: () => void;
}

export function SetupWizard(_props: SetupWizardProps) {
  return (
    <div className={css.screen} data-screen="setup">
      <div className={css.head}>
        <span className={css.title}>{T.setup.title}</span>
      </div>
      <div className={css.body} />
    </div>
  );
}
