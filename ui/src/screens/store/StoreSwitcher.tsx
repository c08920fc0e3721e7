export function StoreSwitcher(_props: { disabled: boolean }) {
  return null;
}
