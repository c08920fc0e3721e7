import css from "../Dialog.module.css";
import { blankToNull } from "../fields";

interface Props {
  label: string;
  min: number;
  max: number;
  placeholder?: string;
  value: number | null;
  onChange: (value: number | null) => void;
}

// A number a form may leave blank (no limit, nothing wished): blank is null.
export function BlankableNumber({ label, min, max, placeholder, value, onChange }: Props) {
  return (
    <label className={css.field}>
      <span className={css.label}>{label}</span>
      <input
        type="number"
        className={css.input}
        min={min}
        max={max}
        placeholder={placeholder}
        value={value ?? ""}
        onChange={(e) => onChange(blankToNull(e.target.value))}
      />
    </label>
  );
}
