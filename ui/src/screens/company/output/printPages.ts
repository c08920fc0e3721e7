import DOMPurify from "dompurify";

// The print pages come from our own native side, but they carry names and notes the user typed; only
// drawing is let through, so nothing in a page can run script in the window. Anything that is not one
// drawing is no page at all.
export function cleanSvg(text: string): string {
  const kept = DOMPurify.sanitize(text, { USE_PROFILES: { svg: true }, RETURN_DOM_FRAGMENT: true });
  const page = kept?.firstElementChild;
  if (kept?.childElementCount !== 1 || page?.localName !== "svg") return "";
  return page.outerHTML;
}

export const PRINT_CLEANUP_MS = 1500;

// The pages go into a block of their own that the print rules alone show, one section per sheet.
export async function printPages(pages: readonly string[]): Promise<void> {
  const holder = document.createElement("div");
  holder.id = "company-print";
  for (const page of pages) {
    const section = document.createElement("section");
    section.className = "company-print-page";
    section.innerHTML = cleanSvg(page);
    holder.appendChild(section);
  }
  document.body.appendChild(holder);
  const root = document.documentElement;
  root.setAttribute("data-company-printing", "on");
  let done = false;
  const cleanup = () => {
    if (done) return;
    done = true;
    holder.remove();
    root.removeAttribute("data-company-printing");
    window.removeEventListener("afterprint", cleanup);
  };
  window.addEventListener("afterprint", cleanup);
  try {
    await document.fonts?.ready;
    window.print();
  } finally {
    setTimeout(cleanup, PRINT_CLEANUP_MS);
  }
}
