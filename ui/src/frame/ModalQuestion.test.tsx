import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { T } from "../dictionary";
import { seenOnce } from "../testing/testQuestion";
import { ModalQuestion } from "./ModalQuestion";

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const seen = () => seenOnce(screen.getByRole("button", { name: T.confirm.cancel }));

// A button that opens a question, as a page has: the question's answers are counted.
function Asking({ onOk, onCancel }: { onOk: () => void; onCancel: () => void }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        消す
      </button>
      <input aria-label="ほかの欄" />
      {open && (
        <ModalQuestion
          body="消してよろしいですか。"
          danger
         
          onOk={() => {
            setOpen(false);
            onOk();
          }}
          onCancel={() => {
            setOpen(false);
            onCancel();
          }}
        />
      )}
    </>
  );
}

describe("a question the user must answer first", () => {
  it("opens as the platform's modal dialog with the focus on the way back; keeps line breaks and the dictionary's defaults", () => {
    render(<ModalQuestion body={"一行目\n二行目"} final onOk={() => {}} onCancel={() => {}} />);
    const dialog = screen.getByRole("dialog", { name: T.confirm.title }) as HTMLDialogElement;
    expect(dialog.open).toBe(true);
    expect(document.activeElement?.textContent).toBe(T.confirm.cancel);
    expect(within(dialog).getAllByRole("button").map((b) => b.textContent)).toEqual([T.confirm.cancel, T.confirm.ok]);
    expect(within(dialog).getByText(/一行目/).textContent).toBe("一行目\n二行目");
  });

  it.each([
    ["戻る", () => fireEvent.click(screen.getByRole("button", { name: T.confirm.cancel }))],
    ["Escape", () => fireEvent.keyDown(document.activeElement!, { key: "Escape" })],
  ])("answered by %s, gives the focus back to what was pressed", async (_, answer) => {
    const onCancel = vi.fn();
    render(<Asking onOk={() => {}} onCancel={onCancel} />);
    const pressed = screen.getByRole("button", { name: "消す" });
    fireEvent.pointerDown(pressed);
    fireEvent.click(pressed);
    await seen();
    answer();
    expect(onCancel).toHaveBeenCalledTimes(1);
    await act(() => vi.advanceTimersByTimeAsync(50));
    expect(document.activeElement).toBe(pressed);
  });

  // Escape is caught on the way down, before any other key handler of the page, and reaches the top
  // question alone: the one beneath stays.
  it("takes Escape for the top question alone, before anything else hears it", () => {
    const other = vi.fn();
    const below = vi.fn();
    const top = vi.fn();
    window.addEventListener("keydown", other, true);
    render(
      <>
        <ModalQuestion title="下" body="x" okLabel="はい" cancelLabel="いいえ" onOk={() => {}} onCancel={below} />
        <ModalQuestion title="上" body="y" okLabel="はい" cancelLabel="戻る" onOk={() => {}} onCancel={top} />
      </>,
    );
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect([top.mock.calls.length, below.mock.calls.length, other.mock.calls.length]).toEqual([1, 0, 0]);
    window.removeEventListener("keydown", other, true);
  });
});
