import { useRef, useState } from "react";
import {
  createStoreProfile,
  listStoreProfiles,
  switchStoreProfile,
  type StoreProfileList,
} from "../../frame/commands";
import { AnswerButton, ModalFrame } from "../../frame/ModalFrame";
import { notReplacedText, replacingData, useWorkingOn } from "../../frame/replacing";
import { useEditorDialog } from "../../frame/useEditorDialog";
import { Loaded } from "../../frame/Loaded";
import { keyOf, useLoad } from "../../frame/useLoad";
import { T } from "../../dictionary";
import { monthStore } from "../../stores/monthStore";
import { startPageOver } from "../../frame/pageReload";
import css from "./StoreSwitcher.module.css";

// This component's texts are its own rather than a dictionary section.
const ADD = "＋ 店舗を追加";
const SWITCH_HINT = "シフト表で店舗を切り替えられます";
const KEPT_HINT = "スタッフ・条件・シフト・控えは店舗ごとに保存されます";
const DIALOG_TITLE = "管理する店舗を追加";
const DIALOG_BODY = "新しい店舗は、スタッフや条件の設定から始めます。";
const NAME_LABEL = "店舗名 ";
const NAME_ARIA = "追加する店舗名";
const CONFIRM = "追加してこの店舗を開く";
const PREPARING = "用意しています…";
const CANCEL = "やめる";
const MAX_NAME = 80;
// A name typed and not yet added, as a question before leaving names it.
const HELD = (typed: string) => "追加する店舗名「" + typed + "」";

// `onlyWithOthers`: drawn only while the list read names another store than the one open, as the
// way back to it from a screen that has no other (the first-run set-up of a store just added).
export function StoreSwitcher({ disabled, onlyWithOthers = false }: { disabled: boolean; onlyWithOthers?: boolean }) {
  const shopName = monthStore((s) => s.store?.name);
  // The stores as read; a list that failed is told with a retry, never as no stores. While it is read
  // again (another name, a switch turned on or off, a store added) the list read last stays.
  const list = useLoad<StoreProfileList>("stores", listStoreProfiles, keyOf(shopName, disabled));
  const [adding, setAdding] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const busyRef = useRef(false);
  // While the user is asked before this replacement, nothing here says it is under way.
  const working = useWorkingOn(busy, "switch", "addStore");

  const switchTo = async (id: number) => {
    busyRef.current = true;
    setBusy(true);
    setError("");
    try {
      await replacingData("switch", async () => {
        await switchStoreProfile(id);
        startPageOver();
      });
    } catch (e) {
      setError(notReplacedText(e));
      busyRef.current = false;
      setBusy(false);
    }
  };

  if (onlyWithOthers && !(list.load.kind === "loaded" && list.load.data.stores.length > 1)) return null;

  // The store is made only once the replacement may go on (nothing else under way, the saves before
  // it stored, the user asked where a refused change would be left): a press that is refused or
  // declined makes none, and the one made is the one opened. Made but not opened (the switch
  // refused), it is in the store list, to be opened from there.
  const add = async (name: string, made: (make: () => Promise<number>) => Promise<number>) => {
    if (busyRef.current) return;
    busyRef.current = true;
    setBusy(true);
    setError("");
    try {
      await replacingData("addStore", async () => {
        const id = await made(() => createStoreProfile(name));
        setAdding(false);
        list.retry();
        await switchStoreProfile(id);
        startPageOver();
      });
    } catch (e) {
      setError(notReplacedText(e));
      busyRef.current = false;
      setBusy(false);
    }
  };

  return (
    <div className={css.bar} data-store-switcher="">
      <Loaded
        loads={[list]}
        waiting={null}
        failed={(failure, retry) => (
          <span className={css.alert} role="alert">
            {failure}
            <button type="button" className={css.store} onClick={retry}>
              {T.loadFailed.retry}
            </button>
          </span>
        )}
      >
        {(read) =>
          read.stores.length > 0 && (
            <ul className={css.list} aria-label="店舗">
              {read.stores.map((s) => {
                const active = s.id === read.activeId;
                return (
                  <li key={s.id}>
                    <button
                      type="button"
                      className={active ? `${css.store} ${css.active}` : css.store}
                      aria-pressed={active}
                      title={s.name}
                      disabled={disabled || working || active}
                      onClick={() => void switchTo(s.id)}
                    >
                      {s.name}
                    </button>
                  </li>
                );
              })}
            </ul>
          )
        }
      </Loaded>
      <button type="button" className={css.add} onClick={() => setAdding(true)}>
        {ADD}
      </button>
      {disabled && <span className={css.hint}>{SWITCH_HINT}</span>}
      <span className={css.hint}>{KEPT_HINT}</span>
      {error !== "" && (
        <span className={css.alert} role="alert">
          {error}
        </span>
      )}
      {adding && <AddStoreDialog working={working} error={error} onAdd={add} onClose={() => setAdding(false)} />}
    </div>
  );
}

interface AddProps {
  // The add runs (the user is not being asked first).
  working: boolean;
  error: string;
  // Adds a store of that name, making it through `made`, which holds a refusal of the name.
  onAdd: (name: string, made: (make: () => Promise<number>) => Promise<number>) => Promise<void>;
  onClose: () => void;
}

// The name of a store to add: typed and not yet added, or refused, it is held unsaved, but not
// while the press that adds it runs.
function AddStoreDialog({ working, error, onAdd, onClose }: AddProps) {
  const [name, setName] = useState("");
  const trimmed = name.trim();
  // The press that adds it is under way: asked at once, before it is drawn again.
  const adding = useRef(false);
  const editor = useEditorDialog(HELD(trimmed), () => trimmed !== "" && !adding.current, onClose);
  const add = async () => {
    if (trimmed === "" || adding.current) return;
    adding.current = true;
    await onAdd(trimmed, (make) => editor.save(make));
    adding.current = false;
  };
  return (
    <ModalFrame label={DIALOG_TITLE} onEscape={working ? null : editor.leave} onPressBeside={working ? null : editor.leave}>
      <div className={css.dialog}>
        <h2 className={css.dialogHead}>{DIALOG_TITLE}</h2>
        <div className={css.dialogBody}>
          <p>{DIALOG_BODY}</p>
          <label className={css.field}>
            {NAME_LABEL}
            <input
              className={css.input}
              aria-label={NAME_ARIA}
              autoFocus
              maxLength={MAX_NAME}
              value={name}
              onChange={(e) => setName(e.target.value)}
              onKeyDown={(e) => {
                if (e.key === "Enter" && !e.nativeEvent.isComposing && !e.repeat) {
                  e.preventDefault();
                  void add();
                }
              }}
            />
          </label>
          {error !== "" && (
            <p className={css.alert} role="alert">
              {error}
            </p>
          )}
        </div>
        <div className={css.dialogFoot}>
          <AnswerButton className={css.button} wayBack disabled={working} onClick={editor.leave}>
            {CANCEL}
          </AnswerButton>
          <AnswerButton className={css.primary} disabled={working || trimmed === ""} onClick={() => void add()}>
            {working ? PREPARING : CONFIRM}
          </AnswerButton>
        </div>
      </div>
      {editor.question}
    </ModalFrame>
  );
}
