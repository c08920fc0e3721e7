import { useCallback, useState } from "react";
import { T } from "../../dictionary";
import { setUpdateCheck, updateState } from "../../frame/commands";
import { Loaded } from "../../frame/Loaded";
import { LoadFailed } from "../../frame/LoadFailed";
import type { UpdateState } from "../../frame/records";
import { checkForUpdate, installUpdate } from "../../frame/update";
import { useLoad } from "../../frame/useLoad";
import { Card, cardCss as css } from "./Card";
import { longDateText, updateResultText } from "./updateTexts";

type Busy = "none" | "checking" | "installing";

// The card is drawn from the update state as read; a first read that failed is told with a retry,
// never a card of guessed settings whose switch would then be set from them.
export function UpdateCard() {
  const first = useLoad("update", updateState);
  return (
    <Loaded
      loads={[first]}
      waiting={null}
      failed={(error, retry) => (
        <Card title={T.update.title}>
          <LoadFailed error={error} onRetry={retry} compact />
        </Card>
      )}
    >
      {(read) => <UpdateStateCard first={read} />}
    </Loaded>
  );
}

function UpdateStateCard({ first }: { first: UpdateState }) {
  const [state, setState] = useState<UpdateState>(first);
  const [busy, setBusy] = useState<Busy>("none");
  const [message, setMessage] = useState("");

  // Read again after a change: one that cannot be read leaves the card as it was read last.
  const refresh = useCallback(async () => {
    try {
      setState(await updateState());
    } catch {
      /* silent by design */
    }
  }, []);

  const found = state.found ?? "";
  const idle = busy === "none";

  const toggle = async (on: boolean) => {
    setMessage("");
    try {
      await setUpdateCheck(on);
    } catch {
      /* silent by design */
    }
    await refresh();
  };

  const checkNow = async () => {
    setBusy("checking");
    setMessage("");
    const result = await checkForUpdate();
    if (result.kind === "found") setMessage(T.update.found(result.version));
    else if (result.kind === "latest") setMessage(T.update.latest);
    else if (result.kind === "not_ready") setMessage(T.update.notReady);
    else setMessage(T.update.offline);
    setBusy("none");
    await refresh();
  };

  const install = async () => {
    setBusy("installing");
    setMessage("");
    const result = await installUpdate();
    // After "ok" the native side replaces the program and starts it again; the card waits for that.
    if (result === "ok") return;
    setMessage(updateResultText(result));
    setBusy("none");
    await refresh();
  };

  return (
    <Card title={T.update.title} notes={[T.update.current(state.current)]}>
      {found !== "" && <p className={css.strong}>{T.update.found(found)}</p>}
      <label className={css.check}>
        <input type="checkbox" checked={state.checkOn} onChange={(e) => void toggle(e.target.checked)} />
        {T.update.autoTitle}
      </label>
      <p className={css.muted}>{T.update.autoBody}</p>
      <div className={css.row}>
        <button type="button" className={css.button} disabled={!idle} onClick={() => void checkNow()}>
          {busy === "checking" ? T.update.checking : T.update.checkNow}
        </button>
        <span className={css.muted}>
          {state.lastChecked === null ? T.update.neverChecked : T.update.lastChecked(longDateText(state.lastChecked))}
        </span>
      </div>
      {message !== "" && (
        <p className={css.success} role="status">
          {message}
        </p>
      )}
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
              onClick={() => void install()}
            >
              {busy === "installing" ? T.update.installing : T.update.install}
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
