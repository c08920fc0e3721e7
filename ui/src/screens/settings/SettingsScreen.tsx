import { EmptyPanel } from "../../frame/EmptyPanel";

export function SettingsScreen() {
  return <EmptyPanel name="settings" />;
}
