import { EmptyPanel } from "../../frame/EmptyPanel";

export function StaffTab() {
  return <EmptyPanel name="staff" />;
}
