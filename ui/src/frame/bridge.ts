// The host (the desktop shell or the test server) installs this object before the page's scripts run.
export interface HarvoBridge {
  invoke(name: string, args: Record<string, unknown>): Promise<unknown>;
}

declare global {
  interface Window {
    __harvoBridge?: HarvoBridge;
  }
}

export function invokeDirect<T>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  const bridge = window.__harvoBridge;
  if (!bridge) {
    return Promise.reject("アプリの画面として開かれていません。ハルボを起動してください。");
  }
  return bridge.invoke(name, args) as Promise<T>;
}
