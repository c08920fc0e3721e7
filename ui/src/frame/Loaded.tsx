import type { ReactNode } from "react";
import type { FailureCause } from "./errorText";
import type { Load, ViewLoad } from "./load";
import { LoadFailed, LoadWaiting } from "./LoadFailed";

type DataOf<L> = L extends ViewLoad<infer T> ? T : never;

interface Props<L extends readonly ViewLoad[]> {
  // Everything the view is drawn from.
  loads: L;
  // The view, drawn only once every load has been read, from what each read (in the order given).
  children: (...data: { [K in keyof L]: DataOf<L[K]> }) => ReactNode;
  // Where a card does not fit (a table row, a small panel): the failure in the place's own form.
  failed?: (error: string, retry: () => void, cause: FailureCause | undefined) => ReactNode;
  // What stands in the view's place while it is read; by default a quiet line.
  waiting?: ReactNode;
  // Inside a card, a dialog or a small panel.
  compact?: boolean;
}

// The one way a view that loads is shown: what it read, or the failure with a retry that reads
// every failed part again, or a wait; never a view drawn from a load that did not read.
export function Loaded<const L extends readonly ViewLoad[]>({ loads, children, failed, waiting, compact = false }: Props<L>) {
  const broken = loads.filter((l) => l.load.kind === "failed");
  if (broken.length > 0) {
    const { error, cause } = broken[0].load as Extract<Load<unknown>, { kind: "failed" }>;
    const retry = () => {
      for (const l of broken) void l.retry();
    };
    return <>{failed ? failed(error, retry, cause) : <LoadFailed error={error} cause={cause} onRetry={retry} compact={compact} />}</>;
  }
  if (loads.some((l) => l.load.kind === "loading")) return <>{waiting === undefined ? <LoadWaiting compact={compact} /> : waiting}</>;
  const data = loads.map((l) => (l.load as Extract<Load<unknown>, { kind: "loaded" }>).data);
  return <>{children(...(data as { [K in keyof L]: DataOf<L[K]> }))}</>;
}
