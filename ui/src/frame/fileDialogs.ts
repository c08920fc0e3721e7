import { hostServices, type FileDialogOptions } from "./bridge";

// The options go to the host as they are; the reply is the chosen path, or null when cancelled.
export function openFileDialog(options: FileDialogOptions): Promise<string | null> {
  const bridge = hostServices();
  if (!bridge?.openDialog) return Promise.reject("仮の置き場に open_dialog がありません");
  return bridge.openDialog(options).then((p) => (typeof p === "string" ? p : null));
}

export function saveFileDialog(options: FileDialogOptions): Promise<string | null> {
  const bridge = hostServices();
  if (!bridge?.saveDialog) return Promise.reject("仮の置き場に save_dialog がありません");
  return bridge.saveDialog(options).then((p) => (typeof p === "string" ? p : null));
}
