// A line that stands only while it has something to say: a failure (alert) or a result (status).
export function Message({ text, className, role }: { text: string; className: string; role: "alert" | "status" }) {
  if (text === "") return null;
  return (
    <p className={className} role={role}>
      {text}
    </p>
  );
}
