import DOMPurify from "dompurify";

// The drawings come from our own native side, but they carry names and notes the user typed; only
// drawing is let through, so nothing in a page can run script in the window. Anything that is not one
// drawing is no page at all.
export function cleanSvg(text: string): string {
  const kept = DOMPurify.sanitize(text, { USE_PROFILES: { svg: true }, RETURN_DOM_FRAGMENT: true });
  const page = kept?.firstElementChild;
  if (kept?.childElementCount !== 1 || page?.localName !== "svg") return "";
  return page.outerHTML;
}

export const PRINT_CLEANUP_MS = 1500;

export interface PrintJob {
  // The block that the print rules alone show, and the attribute of the root that switches them on.
  holderId: string;
  flag: string;
  // The SVG text of each page; with a page class, every page sits in a section of its own.
  pages: readonly string[];
  pageClass?: string;
  // Calls `go` once the pages may be printed.
  whenReady: (go: () => void) => void;
  print?: () => void;
}

// Puts the pages on the page as the only thing printed, opens the print dialog once they are ready,
// and takes them away again when printing ends, or a while after the dialog was asked for when the
// host never says so.
export function printSheets(job: PrintJob): void {
  document.getElementById(job.holderId)?.remove();
  const holder = document.createElement("div");
  holder.id = job.holderId;
  for (const page of job.pages) {
    const drawing = cleanSvg(page);
    if (job.pageClass === undefined) holder.insertAdjacentHTML("beforeend", drawing);
    else {
      const section = document.createElement("section");
      section.className = job.pageClass;
      section.innerHTML = drawing;
      holder.appendChild(section);
    }
  }
  document.body.appendChild(holder);
  const root = document.documentElement;
  root.setAttribute(job.flag, "on");
  let done = false;
  const cleanup = () => {
    if (done) return;
    done = true;
    holder.remove();
    root.removeAttribute(job.flag);
    window.removeEventListener("afterprint", cleanup);
  };
  window.addEventListener("afterprint", cleanup);
  job.whenReady(() => {
    try {
      (job.print ?? (() => window.print()))();
    } finally {
      setTimeout(cleanup, PRINT_CLEANUP_MS);
    }
  });
}
