import type { ReactNode } from "react";
import css from "./Card.module.css";

export { css as cardCss };

// One card of the settings column: a head with its title and notes, then the body.
export function Card({ title, notes = [], children, label }: { title: string; notes?: string[]; children?: ReactNode; label?: string }) {
  return (
    <section className={css.card} aria-label={label ?? title}>
      <div className={css.head}>
        <h2 className={css.title}>{title}</h2>
        {notes.map((n, i) => (
          <p key={i} className={css.note}>
            {n}
          </p>
        ))}
      </div>
      {children !== undefined && <div className={css.body}>{children}</div>}
    </section>
  );
}
