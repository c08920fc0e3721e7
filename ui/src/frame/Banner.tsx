import type { ReactNode } from "react";
import { T } from "../dictionary";
import css from "./Banner.module.css";

export function Banner({ children }: { children: ReactNode }) {
  return (
    <div className={css.banner} role="status">
      {children}
    </div>
  );
}

export function BannerText({ children }: { children: ReactNode }) {
  return <span className={css.text}>{children}</span>;
}

export function BannerAction({ onClick, children }: { onClick: () => void; children: ReactNode }) {
  return (
    <button type="button" className={css.action} onClick={onClick}>
      {children}
    </button>
  );
}

export function BannerLater({ onClick, children }: { onClick: () => void; children: ReactNode }) {
  return (
    <button type="button" className={css.later} onClick={onClick}>
      {children}
    </button>
  );
}

// A failure told across the page; one that a read can end offers to read again.
export function ErrorBar({ text, onRetry }: { text: string; onRetry?: () => void }) {
  return (
    <div className={css.error} role="alert">
      {text}
      {onRetry && (
        <button type="button" className={css.errorRetry} onClick={onRetry}>
          {T.loadFailed.retry}
        </button>
      )}
    </div>
  );
}
