import { createContext, useContext, useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { windowBusy } from "./savesOnTheirWay";
import { pressCounts, pressedLast, SAME_SPOT_PX, SEEN_AFTER_MS, spotPressedLast, type Spot } from "./pressRule";
import css from "./ModalFrame.module.css";

// Every dialog of the page: the platform's modal dialog, which makes the rest of the page inert, so
// the keyboard and the pointer stay in it. It takes a press only by the rule of `pressRule.ts`,
// counted from the first frame drawn once it showed with no command of the page on its way (the window
// draws nothing while it serves one), and it stands where none of its buttons is under the press
// that raised it. Escape reaches the top dialog alone, before any other key handler of the page. A
// press beside it keeps the focus where it was. Once it is gone, the focus goes back to what the user
// last pressed.

// The dialogs open, the last one on top: what Escape does to each.
const open: { escape: () => void }[] = [];

// Listened for from the page's start, before any dialog below listens, so that Escape reaches the top
// dialog alone and closes nothing beneath it. (A module read outside a page, for its texts, listens
// to nothing.)
if (typeof window !== "undefined") {
  window.addEventListener(
    "keydown",
    (e) => {
      const top = open.at(-1);
      if (top === undefined || e.key !== "Escape") return;
      e.preventDefault();
      e.stopImmediatePropagation();
      if (!e.repeat) top.escape();
    },
    true,
  );
}

// Whether the dialog around may be answered yet: its buttons say so (`aria-disabled`) meanwhile.
const Ready = createContext(true);
const useFrameReady = () => useContext(Ready);

// Settles once no command of the page is on its way: the window then draws, and takes presses.
function windowFree(): Promise<void> {
  return new Promise((resolve) => {
    if (windowBusy.getState().commands === 0) return resolve();
    const stop = windowBusy.subscribe((s) => {
      if (s.commands !== 0) return;
      stop();
      resolve();
    });
  });
}

const nextFrame = () => new Promise<void>((resolve) => requestAnimationFrame(() => resolve()));

// Moves the panel up or down, the least it can, so that none of its buttons stands under `spot`.
function standAside(panel: HTMLElement, spot: Spot): void {
  const buttons = [...panel.querySelectorAll("button")].map((b) => b.getBoundingClientRect()).filter((r) => r.width > 0 && r.height > 0);
  const margin = SAME_SPOT_PX;
  const under = (dy: number) => buttons.some((r) => spot.x >= r.left - margin && spot.x <= r.right + margin && spot.y >= r.top + dy - margin && spot.y <= r.bottom + dy + margin);
  if (!under(0)) return;
  const box = panel.getBoundingClientRect();
  const fits = (dy: number) => box.top + dy >= 0 && box.bottom + dy <= window.innerHeight;
  const moves = buttons.flatMap((r) => [spot.y + margin - (r.top - margin) + 1, spot.y - margin - (r.bottom + margin) - 1]);
  const best = moves.filter((dy) => !under(dy)).sort((a, b) => Number(!fits(a)) - Number(!fits(b)) || Math.abs(a) - Math.abs(b))[0];
  if (best !== undefined) panel.style.translate = "0 " + Math.round(best) + "px";
}

export interface ModalFrameProps {
  // The dialog's name: the id of its visible title, or a label.
  labelledBy?: string;
  label?: string;
  // The look of the layer the panel stands on; the page's usual dimmed layer where none is given.
  className?: string;
  // What Escape does: the dialog's way back, or less (a popover inside closed first). Null while the
  // dialog may not be left (its command runs): Escape then does nothing.
  onEscape: (() => void) | null;
  // What a press beside the panel does; nothing where none is given.
  onPressBeside?: (() => void) | null;
  // Where the focus starts: on the way back (`data-way-back`), for a dialog whose going on cannot be
  // taken back; else where the platform puts it (a field marked autoFocus, or the first control).
  focusBack?: boolean;
  // Whether it may be answered only once no command of the page is on its way (the window draws
  // nothing meanwhile). Not so for what tells of that wait itself, whose answer stops it.
  waitsForWindow?: boolean;
  // Marks the dialog for whoever looks for it (`data-…` attributes).
  mark?: Record<`data-${string}`, string>;
  // Nothing, for a dialog that only keeps the page from being pressed.
  children?: ReactNode;
}

export function ModalFrame({
  labelledBy,
  label,
  className,
  onEscape,
  onPressBeside,
  focusBack = false,
  waitsForWindow = true,
  mark,
  children,
}: ModalFrameProps) {
  const dialog = useRef<HTMLDialogElement>(null);
  const escape = useRef(onEscape);
  escape.current = onEscape;
  const beside = useRef(onPressBeside);
  beside.current = onPressBeside;
  // From when a press may answer, once known; where the press that raised it was.
  const readyAt = useRef<number | null>(null);
  const raisedAt = useRef<Spot | null>(null);
  const [ready, setReady] = useState(false);

  useLayoutEffect(() => {
    const shown = dialog.current!;
    const pressed = pressedLast();
    raisedAt.current = spotPressedLast();
    shown.showModal();
    if (focusBack) shown.querySelector<HTMLElement>("[data-way-back]")?.focus();
    const panel = shown.firstElementChild;
    if (raisedAt.current !== null && panel instanceof HTMLElement) standAside(panel, raisedAt.current);
    const entry = { escape: () => escape.current?.() };
    open.push(entry);
    let gone = false;
    let timer: ReturnType<typeof setTimeout> | undefined;
    void (async () => {
      if (waitsForWindow) await windowFree();
      await nextFrame();
      await nextFrame();
      if (gone) return;
      readyAt.current = performance.now() + SEEN_AFTER_MS;
      timer = setTimeout(() => setReady(true), SEEN_AFTER_MS);
    })();
    // Closed by the platform, not by the page (a close request the page's listener did not take):
    // that is Escape, never a dialog gone while the page still shows it.
    const closedAlone = () => {
      if (!gone) escape.current?.();
    };
    shown.addEventListener("close", closedAlone);
    // A press that does not count stops here, before any button of the dialog hears it. A dialog
    // opened from within it (a question) judges its own.
    const judge = (e: MouseEvent) => {
      const target = e.target instanceof Element ? e.target : null;
      if (target === null || target.closest("dialog") !== shown) return;
      if (target !== shown && target.closest("button") === null) return;
      if (pressCounts(e, readyAt.current, raisedAt.current)) return;
      e.stopPropagation();
      e.preventDefault();
    };
    shown.addEventListener("click", judge, true);
    return () => {
      gone = true;
      clearTimeout(timer);
      shown.removeEventListener("close", closedAlone);
      shown.removeEventListener("click", judge, true);
      open.splice(open.indexOf(entry), 1);
      shown.close();
      // Back where the user was, once what waited while the dialog showed is drawn again (a button
      // that was held meanwhile is free again by then).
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
      className={`${css.frame} ${className ?? css.dimmed}`}
      aria-labelledby={labelledBy}
      aria-label={label}
      // Every button of it says it takes no press yet, to assistive technology and to a test's driver.
      aria-disabled={ready ? undefined : true}
      // The page's listener takes every Escape pressed while a dialog is open: the platform's own
      // close request comes only from the key that opened it, which is no answer.
      onCancel={(e) => e.preventDefault()}
      // A press beside the panel leaves the focus where it was.
      onPointerDown={(e) => {
        if (e.target === e.currentTarget) e.preventDefault();
      }}
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) e.preventDefault();
      }}
      onClick={(e) => {
        if (e.target === e.currentTarget) beside.current?.();
      }}
      {...mark}
    >
      <Ready.Provider value={ready}>{children}</Ready.Provider>
    </dialog>
  );
}

interface AnswerProps {
  className?: string;
  // The dialog's way back: where the focus starts where going on cannot be taken back.
  wayBack?: boolean;
  disabled?: boolean;
  onClick: () => void;
  children: ReactNode;
}

// A button that answers the dialog it is in: it says it takes no press while the dialog has only
// just shown (the dialog itself keeps such presses from it).
export function AnswerButton({ className, wayBack = false, disabled, onClick, children }: AnswerProps) {
  const ready = useFrameReady();
  return (
    <button type="button" className={className} data-way-back={wayBack ? "" : undefined} aria-disabled={!ready || undefined} disabled={disabled} onClick={onClick}>
      {children}
    </button>
  );
}
