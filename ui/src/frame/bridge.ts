import { commandKind } from "./commandKinds";
import { throughSaveGate } from "./saveGate";
import { servedOnTheWindow } from "./savesOnTheirWay";

// The host (the desktop shell or the test server) installs this object before the page's scripts run.
// Only this module reaches it: every command passes the one gate below, and the rest of the page
// asks the host for its dialogs and its updater through `hostServices`.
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

export type HostServices = Omit<HarvoBridge, "invoke">;

// What the host offers besides its commands, or nothing outside the program's window.
export function hostServices(): HostServices | undefined {
  return typeof window === "undefined" ? undefined : window.__harvoBridge;
}

function sendToHost<T>(name: string, args: Record<string, unknown>): Promise<T> {
  const bridge = window.__harvoBridge;
  if (!bridge) return Promise.reject("仮の置き場に " + name + " がありません");
  return servedOnTheWindow(bridge.invoke(name, args) as Promise<T>);
}

// Every command the page sends: a save is held while the data shown is being replaced, and never
// reaches data other than the data it was made on (`saveGate.ts`).
export function invokeDirect<T>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  return throughSaveGate(name, commandKind(name, args), () => sendToHost<T>(name, args));
}

// The company screen redirects the single-store commands to one store of the company while it is
// shown; everything else goes straight to the host. Either way it passes the gate.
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
