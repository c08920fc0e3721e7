import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { T } from "../dictionary";
import { ConfirmDialog } from "./ConfirmDialog";

afterEach(cleanup);

describe("ConfirmDialog", () => {
  it("focuses OK, keeps line breaks and uses the dictionary's defaults", () => {
    render(<ConfirmDialog body={"一行目\n二行目"} onOk={() => {}} onCancel={() => {}} />);
    expect(screen.getByRole("dialog").getAttribute("aria-modal")).toBe("true");
    expect(document.activeElement?.textContent).toBe(T.confirm.ok);
    expect(screen.getByText(T.confirm.title)).toBeTruthy();
    expect(screen.getAllByRole("button").map((b) => b.textContent)).toEqual([T.confirm.cancel, T.confirm.ok]);
    expect(screen.getByText(/一行目/).textContent).toBe("一行目\n二行目");
  });

  it("cancels on Escape before any other key handler and on a press on the backdrop only", () => {
    const onCancel = vi.fn();
    const other = vi.fn();
    window.addEventListener("keydown", other);
    const { container } = render(<ConfirmDialog body="x" onOk={() => {}} onCancel={onCancel} />);
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(onCancel).toHaveBeenCalledTimes(1);
    expect(other).not.toHaveBeenCalled();
    fireEvent.mouseDown(screen.getByRole("dialog"));
    expect(onCancel).toHaveBeenCalledTimes(1);
    fireEvent.mouseDown(container.firstChild as Element);
    expect(onCancel).toHaveBeenCalledTimes(2);
    window.removeEventListener("keydown", other);
  });
});
