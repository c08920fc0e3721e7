import { useState, type ReactNode } from "react";
import { T } from "../../dictionary";
import { setUpdateCheck, updateState } from "../../frame/commands";
import { errorText } from "../../frame/errorText";
import { Loaded } from "../../frame/Loaded";
import { LoadFailed } from "../../frame/LoadFailed";
import type { UpdateState } from "../../frame/records";
import { useWorkingOn } from "../../frame/replacing";
import { checkForUpdate, installUpdate, updateInstalled } from "../../frame/update";
import { useLoad } from "../../frame/useLoad";
import { Card, cardCss as css } from "./Card";
import { longDateText, updateResultText } from "./updateTexts";

type Busy = "none" | "checking" | "installing";

// The card is drawn from the update state as read; a state that failed to be read is told with a
// retry, never a card of guessed settings whose switch would then be set from them. After a change
// it is read again: one that cannot be read is told in place of the state read before, which may no
// longer be what is stored (a switch that was saved, say).
export function UpdateCard() {
  const state = useLoad("update", updateState);
  const [busy, setBusy] = useState<Busy>("none");
  const [message, setMessage] = useState("");
  const [error, setError] = useState("");
  const refresh = state.retry;

  const toggle = async (on: boolean) => {
    setMessage("");
    setError("");
    try {
      await setUpdateCheck(on);
    } catch (e) {
      // The box shows the stored switch again once read; the line says why it did not change.
      setError(errorText(e));
    }
    refresh();
  };

  const checkNow = async () => {
    setBusy("checking");
    setMessage("");
    setError("");
    const result = await checkForUpdate();
    if (result.kind === "found") setMessage(T.update.found(result.version));
    else if (result.kind === "latest") setMessage(T.update.latest);
    else if (result.kind === "not_ready") setMessage(T.update.notReady);
    else setMessage(T.update.offline);
    setBusy("none");
    refresh();
  };

  const install = async () => {
    setBusy("installing");
    setMessage("");
    setError("");
    const result = await installUpdate();
    // The user chose to stay where going on would have left a refused change unsaved: all stays as it was.
    if (result === "declined") return setBusy("none");
    // Only that there is nothing newer is news; every other answer is a refusal or a failure.
    if (result === "no_update") setMessage(updateResultText(result));
    else setError(updateResultText(result));
    setBusy("none");
    refresh();
  };

  // What the last press answered stays, whether or not the state could be read after it; a failure
  // told already by the read (the same disk, say) is not said twice.
  const said = (told = "") => (
    <>
      {message !== "" && (
        <p className={css.success} role="status">
          {message}
        </p>
      )}
      {error !== "" && error !== told && (
        <p className={css.error} role="alert">
          {error}
        </p>
      )}
    </>
  );

  return (
    <Loaded
      loads={[state]}
      waiting={null}
      failed={(failure, retry, cause) => (
        <Card title={T.update.title}>
          <LoadFailed error={failure} cause={cause} onRetry={retry} compact />
          {said(failure)}
        </Card>
      )}
    >
      {(read) => <UpdateStateBody state={read} busy={busy} said={said()} onToggle={toggle} onCheck={checkNow} onInstall={install} />}
    </Loaded>
  );
}

interface BodyProps {
  state: UpdateState;
  busy: Busy;
  said: ReactNode;
  onToggle: (on: boolean) => Promise<void>;
  onCheck: () => Promise<void>;
  onInstall: () => Promise<void>;
}

function UpdateStateBody({ state, busy, said, onToggle, onCheck, onInstall }: BodyProps) {
  const installed = updateInstalled((s) => s.installed);
  // While the user is asked first, nothing is being installed yet.
  const installing = useWorkingOn(busy === "installing", "update");
  const found = installed ? "" : (state.found ?? "");
  const idle = busy === "none" || (busy === "installing" && !installing);
  return (
    <Card title={T.update.title} notes={[T.update.current(state.current)]}>
      {found !== "" && <p className={css.strong}>{T.update.found(found)}</p>}
      <label className={css.check}>
        <input type="checkbox" checked={state.checkOn} onChange={(e) => void onToggle(e.target.checked)} />
        {T.update.autoTitle}
      </label>
      <p className={css.muted}>{T.update.autoBody}</p>
      <div className={css.row}>
        <button type="button" className={css.button} disabled={!idle} onClick={() => void onCheck()}>
          {busy === "checking" ? T.update.checking : T.update.checkNow}
        </button>
        <span className={css.muted}>
          {state.lastChecked === null ? T.update.neverChecked : T.update.lastChecked(longDateText(state.lastChecked))}
        </span>
      </div>
      {said}
      {found !== "" && (
        <>
          <p className={css.muted}>{T.update.oneWay}</p>
          <p className={css.muted}>{T.update.willRestart}</p>
          {!state.canInstall && (
            <p className={css.muted}>{updateResultText(state.blocked ?? "failed")}</p>
          )}
          <div className={css.row}>
            <button
              type="button"
              className={css.primary}
              disabled={!idle || !state.canInstall}
              onClick={() => void onInstall()}
            >
              {installing ? T.update.installing : T.update.install}
            </button>
          </div>
        </>
      )}
      <p className={css.muted}>
        <strong>{T.update.privacyTitle}</strong>
        <br />
        {T.update.privacyBody}
      </p>
    </Card>
  );
}
