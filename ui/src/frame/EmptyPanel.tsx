import css from "./EmptyPanel.module.css";

// The place of a screen that has not been built into the page yet: an empty work area, no data.
export function EmptyPanel({ name }: { name: string }) {
  return <div className={css.panel} data-screen={name} />;
}
