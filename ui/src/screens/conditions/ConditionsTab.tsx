import { EmptyPanel } from "../../frame/EmptyPanel";

export function ConditionsTab() {
  return <EmptyPanel name="conditions" />;
}
