import { T } from "../dictionary";
import css from "./RowMessage.module.css";
import type { RowTold } from "./useDraftRows";

// What a row's last save told, beside that row: why the page's own checks kept it from being sent,
// or that the store refused it, and why. It stays with its row whatever other rows do.
export function RowMessage({ told }: { told: RowTold | null }) {
  if (told === null) return null;
  return (
    <div className={css.told} role="alert" data-row-told={told.refused ? "refused" : "fault"}>
      {told.refused ? T.change.notSaved + told.text : told.text}
    </div>
  );
}
