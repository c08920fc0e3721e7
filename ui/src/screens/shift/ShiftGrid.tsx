import { EmptyPanel } from "../../frame/EmptyPanel";

export function ShiftGrid() {
  return <EmptyPanel name="shift-grid" />;
}
