import { useRef, useState } from "react";
import { T } from "../../dictionary";
import {
  backupFileName,
  checkBackup,
  listAutoBackups,
  listStoreProfiles,
  makeBackup,
  restoreBackup,
  startupTrouble,
  type BackupCheck,
} from "../../frame/commands";
import { errorText } from "../../frame/errorText";
import { openFileDialog, saveFileDialog } from "../../frame/fileDialogs";
import { ReplacingDeclined, replacingData } from "../../frame/replacing";
import { Loaded } from "../../frame/Loaded";
import { ModalQuestion } from "../../frame/ModalQuestion";
import { useLoad } from "../../frame/useLoad";
import { monthStore } from "../../stores/monthStore";
import { Card } from "../settings/Card";
import css from "./BackupsCard.module.css";
import { backupSizeText, backupTimeText, fileNameOf } from "./backupTexts";
import { sayAfterReload, startPageOver } from "../../frame/pageReload";

const FILTERS = [{ name: T.backup.fileLabel, extensions: ["hrvbk"] }];
const RELOAD_DELAY_MS = 900;

interface Pending {
  path: string;
  check: BackupCheck;
  when: string;
  // The name of the store the restore replaces, as the store list shows it; null when neither the
  // list nor the store itself could tell it.
  store: string | null;
}

// Where the list cannot be read (a data folder on a read-only stick that holds none), the name is
// the open store's own, which the list takes from it at every start.
async function openStoreName(): Promise<string | null> {
  const own = monthStore.getState().store?.name ?? "";
  try {
    const list = await listStoreProfiles();
    return list.stores.find((s) => s.id === list.activeId)?.name ?? null;
  } catch {
    return own !== "" ? own : null;
  }
}

// A failed restore that could open no store again leaves the program on a stand-in whose changes
// are lost at exit. The data on screen is then no longer what the program holds: the page starts
// over, and its start shows that trouble, with why the restore did not happen.
async function leftWithoutStore(): Promise<boolean> {
  try {
    return (await startupTrouble()) === "readonly";
  } catch {
    return false;
  }
}

// `namesOpenStore`: the confirmation names the store that a restore replaces, where the open store
// is one of several the user may switch between.
export function BackupsCard({ namesOpenStore = false }: { namesOpenStore?: boolean }) {
  // A list that failed to load is told with a retry, never as a store without copies.
  const copies = useLoad("auto-backups", listAutoBackups);
  const [pending, setPending] = useState<Pending | null>(null);
  const [success, setSuccess] = useState("");
  const [error, setError] = useState("");
  const busy = useRef(false);

  const save = async () => {
    try {
      const suggested = await backupFileName();
      const path = await saveFileDialog({ defaultPath: suggested, filters: FILTERS });
      if (path === null) return;
      await makeBackup(path);
      copies.retry();
      setSuccess(T.backup.made(fileNameOf(path) || suggested));
      setError("");
    } catch (e) {
      setError(errorText(e));
    }
  };

  const inspect = async (path: string, when: string) => {
    setSuccess("");
    setError("");
    try {
      const [check, store] = await Promise.all([checkBackup(path), namesOpenStore ? openStoreName() : null]);
      if (check.kind === "not_ours") return setError(T.backup.notOurs);
      if (check.kind === "too_new") return setError(T.backup.tooNew);
      setPending({ path, check, when, store });
    } catch (e) {
      setError(errorText(e));
    }
  };

  const restoreFromFile = async () => {
    try {
      const path = await openFileDialog({ filters: FILTERS, multiple: false });
      if (path !== null) await inspect(path, "");
    } catch (e) {
      setError(errorText(e));
    }
  };

  // The page starts over within the replacement: until it has gone, the screens of the store
  // replaced take no change and start nothing else.
  const confirm = async () => {
    if (!pending || busy.current) return;
    busy.current = true;
    const path = pending.path;
    const failed = (e: unknown) => T.backup.failed + "\u3000" + errorText(e);
    try {
      await replacingData("restore", async () => {
        try {
          await restoreBackup(path);
        } catch (e) {
          if (!(await leftWithoutStore())) throw e;
          setPending(null);
          sayAfterReload(failed(e));
          return startPageOver();
        }
        setPending(null);
        setSuccess(T.backup.restored);
        startPageOver(RELOAD_DELAY_MS);
      });
    } catch (e) {
      busy.current = false;
      // The user chose to stay (戻る): the question to restore stays as it was.
      if (e instanceof ReplacingDeclined) return;
      setPending(null);
      setError(failed(e));
    }
  };

  return (
    <Card title={T.backup.title} notes={[T.backup.intro, T.backup.where]}>
      <div className={css.row}>
        <button type="button" className={css.primary} onClick={() => void save()}>
          {T.backup.makeBtn}
        </button>
        <span className={css.hint}>{T.backup.makeHint}</span>
      </div>
      <div className={css.row}>
        <button type="button" className={css.button} onClick={() => void restoreFromFile()}>
          {T.backup.restoreBtn}
        </button>
        <span className={css.hint}>{T.backup.restoreHint}</span>
      </div>
      {success !== "" && (
        <p className={css.success} role="status">
          {success}
        </p>
      )}
      {error !== "" && (
        <p className={css.error} role="alert">
          {error}
        </p>
      )}
      <h3 className={css.subTitle}>{T.backup.autoTitle}</h3>
      <span className={css.hint}>{T.backup.auto}</span>
      <Loaded loads={[copies]} compact>
        {(list) =>
          list.length === 0 ? (
            <p className={css.empty}>{T.backup.autoEmpty}</p>
          ) : (
            <ul className={css.list}>
              {list.map((c) => {
                const when = backupTimeText(c.madeAt);
                return (
                  <li key={c.path} className={css.item}>
                    <span className={css.when}>{when}</span>
                    <span className={css.size}>{backupSizeText(c.bytes)}</span>
                    <button type="button" className={css.small} onClick={() => void inspect(c.path, when)}>
                      {T.backup.autoRestore}
                    </button>
                  </li>
                );
              })}
            </ul>
          )
        }
      </Loaded>
      {pending && (
        <RestoreDialog
          pending={pending}
          namesOpenStore={namesOpenStore}
          onNo={() => setPending(null)}
          onYes={() => void confirm()}
        />
      )}
    </Card>
  );
}

interface DialogProps {
  pending: Pending;
  namesOpenStore: boolean;
  onNo: () => void;
  onYes: () => void;
}

function RestoreDialog({ pending, namesOpenStore, onNo, onYes }: DialogProps) {
  const when = pending.when !== "" ? pending.when : fileNameOf(pending.path);
  return (
    <ModalQuestion
      title={T.backup.confirmTitle}
      body={
        <div className={css.dialogBody}>
          <p>{T.backup.confirmBody(when, pending.check.staff ?? 0, pending.check.shifts ?? 0)}</p>
          {namesOpenStore && (
            <p className={css.store}>
              {pending.store !== null ? T.backup.confirmStore(pending.store) : T.backup.confirmStoreUnknown}
            </p>
          )}
          <p className={css.warn}>{T.backup.confirmWarn}</p>
          <p className={css.hint}>{T.backup.confirmSafe}</p>
        </div>
      }
      okLabel={T.backup.confirmYes}
      cancelLabel={T.backup.confirmNo}
      danger
      onOk={onYes}
      onCancel={onNo}
    />
  );
}
