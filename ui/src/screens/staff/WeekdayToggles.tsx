import { T } from "../../dictionary";
import { hasWeekday, toggleWeekday } from "../../frame/time";
import css from "./WeekdayToggles.module.css";

const tone = (d: number) => (d === 0 ? css.sun : d === 6 ? css.sat : "");

export function WeekdayToggles({ mask, onChange, label }: { mask: number; onChange: (m: number) => void; label: string }) {
  return (
    <div className={css.toggles} role="group" aria-label={label}>
      {T.format.weekdays.map((w, d) => (
        <button
          key={d}
          type="button"
          aria-pressed={hasWeekday(mask, d)}
          className={`${css.toggle} ${tone(d)} ${hasWeekday(mask, d) ? css.on : ""}`}
          onClick={() => onChange(toggleWeekday(mask, d))}
        >
          {w}
        </button>
      ))}
    </div>
  );
}

export function WeekdayMaskView({ mask }: { mask: number }) {
  return (
    <span className={css.view}>
      {T.format.weekdays.map((w, d) => (
        <span key={d} className={`${tone(d)} ${hasWeekday(mask, d) ? css.in : css.out}`}>
          {w}
        </span>
      ))}
    </span>
  );
}
