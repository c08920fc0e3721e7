import { useEffect, useState } from "react";

// Asks for something about the shown month and keeps the answer (null until it arrives, and while a
// failed question leaves nothing to show). An answer for a month no longer shown, or one arriving
// after the dialog closed, is dropped. A new question function asks again: pass a fixed one.
export function useMonthAnswer<T>(ask: (year: number, month: number) => Promise<unknown>, year: number, month: number): T | null {
  const [answer, setAnswer] = useState<T | null>(null);
  useEffect(() => {
    let mine = true;
    setAnswer(null);
    ask(year, month).then(
      (a) => mine && setAnswer(a as T),
      () => undefined,
    );
    return () => {
      mine = false;
    };
  }, [ask, year, month]);
  return answer;
}
