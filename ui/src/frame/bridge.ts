// The host (the desktop shell or the test server) installs this object before the page's scripts run.
export interface FileFilter {
  name: string;
  extensions: string[];
}

export interface FileDialogOptions {
  defaultPath?: string;
  filters?: FileFilter[];
  multiple?: boolean;
}

export interface HarvoBridge {
  invoke(name: string, args: Record<string, unknown>): Promise<unknown>;
  openDialog?(options: FileDialogOptions): Promise<string | null>;
  saveDialog?(options: FileDialogOptions): Promise<string | null>;
  checkUpdate?(): Promise<unknown>;
}

declare global {
  interface Window {
    __harvoBridge?: HarvoBridge;
  }
}

export function hostBridge(): HarvoBridge | undefined {
  return typeof window === "undefined" ? undefined : window.__harvoBridge;
}

export function invokeDirect<T>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  const bridge = hostBridge();
  if (!bridge) {
    return Promise.reject("仮の置き場に " + name + " がありません");
  }
  return bridge.invoke(name, args) as Promise<T>;
}

// The company screen redirects the single-store commands to one store of the company while it is
// shown; everything else goes straight to the host.
export type CommandInterceptor = (name: string, args: Record<string, unknown>) => Promise<unknown> | undefined | null;

let interceptor: CommandInterceptor | null = null;

export function setCommandInterceptor(fn: CommandInterceptor | null | undefined): void {
  interceptor = fn ?? null;
}

export function invokeCommand<T>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  if (interceptor) {
    const pending = interceptor(name, args);
    if (pending) return pending as Promise<T>;
  }
  return invokeDirect<T>(name, args);
}
