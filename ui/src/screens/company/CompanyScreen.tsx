import { EmptyPanel } from "../../frame/EmptyPanel";

export function CompanyScreen() {
  return <EmptyPanel name="company" />;
}
