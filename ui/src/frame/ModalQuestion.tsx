import { useId, useLayoutEffect, useRef, useState, type MouseEvent, type ReactNode } from "react";
import { T } from "../dictionary";
import css from "./ModalQuestion.module.css";

// A question the user must answer before anything else (a confirmation in the page's usual words
// where no others are given): the platform's modal dialog, which makes the
// rest of the page inert, so the keyboard and the pointer stay in it. The way back is the first
// button; Escape is the way back too, and reaches the top question alone. No press answers it that
// began before it could be seen (the second press of a double-click, or any in its first moments),
// nor does a press beside it. Once it is gone, the focus goes back to what the user last pressed.

// How long a question shows before a press may answer it: longer than a double-click takes.
export const SEEN_AFTER_MS = 500;

// The control the user last pressed, or the field a key was typed in.
let lastPressed: Element | null = null;
const FOCUSABLE = "button, a[href], input, select, textarea, [tabindex]";

// The questions open, the last one on top.
const open: { back: () => void }[] = [];

// Listened for from the page's start, before any dialog below listens, so that Escape reaches the top
// question alone and closes nothing beneath it. (A module read outside a page, for its texts, listens
// to nothing.)
if (typeof window !== "undefined") {
  window.addEventListener(
    "pointerdown",
    (e) => {
      lastPressed = e.target instanceof Element ? e.target.closest(FOCUSABLE) : null;
    },
    true,
  );
  window.addEventListener("keydown", () => void (lastPressed = document.activeElement), true);
  window.addEventListener(
    "keydown",
    (e) => {
      const top = open.at(-1);
      if (top === undefined || e.key !== "Escape") return;
      e.preventDefault();
      e.stopImmediatePropagation();
      top.back();
    },
    true,
  );
}

// Whether a press may answer now: not in the question's first moments, and not as the second press of
// a double-click begun before it showed. `guard` wraps an answer in that rule.
export function useSeenPress() {
  const [seen, setSeen] = useState(false);
  const seenNow = useRef(false);
  useLayoutEffect(() => {
    const timer = setTimeout(() => {
      seenNow.current = true;
      setSeen(true);
    }, SEEN_AFTER_MS);
    return () => clearTimeout(timer);
  }, []);
  const guard = (answer: () => void) => (e?: MouseEvent) => {
    if (!seenNow.current || (e !== undefined && e.detail > 1)) return;
    answer();
  };
  return { seen, guard };
}

interface Props {
  title?: string;
  body: ReactNode;
  okLabel?: string;
  cancelLabel?: string;
  danger?: boolean;
  // Where going on cannot be taken back, the focus starts on the way back.
  focusCancel?: boolean;
  onOk: () => void;
  onCancel: () => void;
  // Marks the dialog for whoever looks for it (`data-…` attributes).
  mark?: Record<`data-${string}`, string>;
}

export function ModalQuestion({
  title = T.confirm.title,
  body,
  okLabel = T.confirm.ok,
  cancelLabel = T.confirm.cancel,
  danger = false,
  focusCancel = false,
  onOk,
  onCancel,
  mark,
}: Props) {
  const dialog = useRef<HTMLDialogElement>(null);
  const okButton = useRef<HTMLButtonElement>(null);
  const backButton = useRef<HTMLButtonElement>(null);
  const back = useRef(onCancel);
  back.current = onCancel;
  const titleId = useId();
  const { seen, guard } = useSeenPress();

  useLayoutEffect(() => {
    const shown = dialog.current!;
    const pressed = lastPressed?.isConnected ? lastPressed : document.activeElement;
    shown.showModal();
    (focusCancel ? backButton : okButton).current?.focus();
    const entry = { back: () => back.current() };
    open.push(entry);
    // Closed by the platform, not by its answer (a close request the page's listener did not take):
    // that is 戻る, never a question gone unanswered while the page still waits for it.
    let answered = false;
    const closedAlone = () => {
      if (!answered) back.current();
    };
    shown.addEventListener("close", closedAlone);
    return () => {
      answered = true;
      shown.removeEventListener("close", closedAlone);
      open.splice(open.indexOf(entry), 1);
      shown.close();
      // Back where the user was, once what waited while they were asked is drawn again (a button
      // that was held while the question was asked is free again by then).
      requestAnimationFrame(() => {
        const now = document.activeElement;
        if ((now === null || now === document.body) && pressed instanceof HTMLElement && pressed.isConnected) pressed.focus();
      });
    };
    // The dialog opens once, as it is drawn.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  return (
    <dialog
      ref={dialog}
      className={css.dialog}
      aria-labelledby={titleId}
      // The page's listener takes every Escape pressed while a question is open: the platform's own
      // close request comes only from the key that opened it, which is no answer.
      onCancel={(e) => e.preventDefault()}
      {...mark}
    >
      <div id={titleId} className={danger ? css.dangerHead : css.head}>
        {title}
      </div>
      <div className={css.body}>{body}</div>
      <div className={css.foot}>
        <button type="button" ref={backButton} className={css.cancel} aria-disabled={!seen || undefined} onClick={guard(onCancel)}>
          {cancelLabel}
        </button>
        <button type="button" ref={okButton} className={danger ? css.danger : css.primary} aria-disabled={!seen || undefined} onClick={guard(onOk)}>
          {okLabel}
        </button>
      </div>
    </dialog>
  );
}
