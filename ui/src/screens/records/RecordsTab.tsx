import { EmptyPanel } from "../../frame/EmptyPanel";

export function RecordsTab() {
  return <EmptyPanel name="records" />;
}
